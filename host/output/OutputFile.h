#pragma once
// One output of a command (answers, spells, summary, reports): written to a temporary file beside
// its target and renamed over the target only by commit(), so that an earlier file of that name
// survives a run that fails or is interrupted. "-" is standard output, written directly; so is a
// target that is no regular file (a device such as /dev/null, a pipe), which cannot be replaced.
//
// The temporary file is named ".NAME.partial-PID-XXXXXX" after its target and the process that
// writes it. A process that is killed (SIGKILL, a power cut) leaves it behind; open() removes such
// files of its own target whose process is gone, and tells which (staleRemoved()).
//
// Typical use: open every output first (so that one that cannot be created stops the run before
// anything is replaced), write, then finish() every output and commit() them only when all
// finished well; an output that is destroyed uncommitted removes its temporary file.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace marrowby::host {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file for path ("-": standard output). what names the output in
  // messages ("the output file", "the spells file"). False with problem() set when it cannot.
  bool open(const std::string& path, const std::string& what);

  bool isOpen() const { return file_ != nullptr; }
  bool isStandardOutput() const { return standardOutput_; }
  // The target as the user named it, or "standard output".
  const std::string& name() const { return name_; }
  // The stream to write to; null when not open. Stays valid until finish() or discard().
  std::FILE* stream() const { return file_; }

  // Writes size bytes; false (and problem() set, once) when the write failed. After a failure
  // every later write fails at once.
  bool write(const char* data, std::size_t size);
  bool write(const std::string& text) { return write(text.data(), text.size()); }
  // Flushes and closes the temporary file (standard output is only flushed). False with problem()
  // when something written could not be stored.
  bool finish();
  // Renames the finished temporary file over the target. REQUIRES: finish() returned true.
  bool commit();
  // Closes and removes the temporary file; the target is left as it was. Safe to call twice.
  void discard();

  bool failed() const { return !problem_.empty(); }
  // "cannot write the output file out.csv: no space left on the device", or "".
  const std::string& problem() const { return problem_; }
  // The temporary files of this target that open() removed because the process that wrote them
  // is gone, by path.
  const std::vector<std::string>& staleRemoved() const { return staleRemoved_; }

 private:
  void fail(const std::string& action, int error);
  void removeStaleTemporaries(const std::string& folder, const std::string& targetName);

  std::FILE* file_ = nullptr;
  std::string name_;
  std::string what_;
  std::string target_;     // the file that commit() replaces (a symbolic link resolved)
  std::string temporary_;  // empty when written directly
  bool standardOutput_ = false;
  bool finished_ = false;
  std::string problem_;
  std::vector<std::string> staleRemoved_;
};

// One line for the temporary files that the outputs removed ("removed 2 temporary files left by
// runs that were killed: ./.out.csv.partial-4242-Ab12Cd, ..."), or "" when they removed none.
std::string staleTemporariesNote(const std::vector<const OutputFile*>& outputs);

}  // namespace marrowby::host
