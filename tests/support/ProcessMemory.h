#pragma once
// Looks for a secret in the memory of a process, for the tests that make sure no copy of the table
// key is left behind. The secret is held masked (each byte exclusive-ored with a mask), so that the
// looking process never holds it in the clear and cannot find itself.

#include <string>
#include <vector>

#include <sys/types.h>

namespace marrowby::testing {

class MaskedSecret {
 public:
  static constexpr unsigned char kMask = 0x5A;
  // length random lower-case letters.
  static MaskedSecret randomLetters(std::size_t length);
  std::size_t size() const { return masked_.size(); }
  // Writes the secret in the clear to a new file at path (mode 0600), wiping the one clear copy
  // that the writing needs.
  void writeFile(const std::string& path) const;
  // The secret in the clear, for a test to show that a copy is found. REQUIRES: the caller wipes it.
  std::vector<unsigned char> clearCopy() const;
  // Whether the size() bytes at data are the secret.
  bool matches(const unsigned char* data) const;

 private:
  std::vector<unsigned char> masked_;
};

// The places in the readable memory of process pid (0: this process) that hold the secret, one
// text per find: the mapping's line of /proc/PID/maps and the offset in it. Reads /proc/PID/maps
// and /proc/PID/mem; skips what cannot be read and mappings over 1 GiB (sanitizer shadows, which
// hold no data).
std::vector<std::string> placesHolding(pid_t pid, const MaskedSecret& secret);

}  // namespace marrowby::testing
