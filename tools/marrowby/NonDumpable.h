#pragma once
// The process made non-dumpable while it holds the table key: no core file is written of it, and
// no other process of the same user may attach to it or read its memory (/proc/PID/mem).

namespace marrowby::cli {

// Non-dumpable from construction; the destruction puts back the state found, so that a process
// that was non-dumpable before stays so.
class NonDumpable {
 public:
  NonDumpable();
  NonDumpable(const NonDumpable&) = delete;
  NonDumpable& operator=(const NonDumpable&) = delete;
  ~NonDumpable();

 private:
  int previous_;
};

// A key of the MARROWBY_TABLE_KEY setting stays in the environment for the whole run: when the
// setting holds one, the process is made non-dumpable for good.
void guardTheKeySetting();

}  // namespace marrowby::cli
