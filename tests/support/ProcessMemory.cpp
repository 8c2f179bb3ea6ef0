#include "support/ProcessMemory.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace marrowby::testing {

MaskedSecret MaskedSecret::randomLetters(std::size_t length) {
  std::random_device random;
  MaskedSecret secret;
  for (std::size_t i = 0; i < length; ++i) {
    secret.masked_.push_back(static_cast<unsigned char>(('a' + random() % 26) ^ kMask));
  }
  return secret;
}

void MaskedSecret::writeFile(const std::string& path) const {
  unsigned char clear[64];
  if (masked_.size() > sizeof clear) throw std::logic_error("the secret is too long");
  for (std::size_t i = 0; i < masked_.size(); ++i) clear[i] = masked_[i] ^ kMask;
  const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const bool written = out >= 0 && write(out, clear, masked_.size()) == static_cast<ssize_t>(masked_.size());
  explicit_bzero(clear, sizeof clear);
  if (out >= 0) close(out);
  if (!written) throw std::runtime_error("cannot write " + path);
}

std::vector<unsigned char> MaskedSecret::clearCopy() const {
  std::vector<unsigned char> clear(masked_);
  for (unsigned char& byte : clear) byte ^= kMask;
  return clear;
}

bool MaskedSecret::matches(const unsigned char* data) const {
  for (std::size_t i = 0; i < masked_.size(); ++i) {
    if ((data[i] ^ kMask) != masked_[i]) return false;
  }
  return true;
}

std::vector<std::string> placesHolding(pid_t pid, const MaskedSecret& secret) {
  const std::string proc = pid == 0 ? "/proc/self/" : "/proc/" + std::to_string(pid) + "/";
  std::ifstream maps(proc + "maps");
  if (!maps) throw std::runtime_error("cannot read " + proc + "maps");
  const int mem = open((proc + "mem").c_str(), O_RDONLY | O_CLOEXEC);
  if (mem < 0) throw std::runtime_error("cannot read " + proc + "mem");
  constexpr std::size_t kChunk = 1 << 20;
  constexpr unsigned long kLargest = 1ul << 30;
  const std::size_t overlap = secret.size() - 1;
  std::vector<unsigned char> buffer(kChunk + overlap);
  std::vector<std::string> places;
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long start = 0;
    unsigned long end = 0;
    char permissions[8] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %7s", &start, &end, permissions) != 3) continue;
    if (permissions[0] != 'r' || end - start > kLargest) continue;
    if (line.find("[vvar") != std::string::npos || line.find("[vsyscall]") != std::string::npos) continue;
    std::size_t held = 0;  // bytes of the previous chunk kept for a find across chunks
    for (unsigned long at = start; at < end; at += kChunk) {
      const std::size_t want = static_cast<std::size_t>(std::min<unsigned long>(kChunk, end - at));
      const ssize_t got = pread(mem, buffer.data() + held, want, static_cast<off_t>(at));
      if (got <= 0) {
        held = 0;
        continue;
      }
      const std::size_t total = held + static_cast<std::size_t>(got);
      for (std::size_t i = 0; i + secret.size() <= total; ++i) {
        if (secret.matches(buffer.data() + i)) {
          std::ostringstream place;
          place << line << " at +0x" << std::hex << (at - held + i - start);
          places.push_back(place.str());
        }
      }
      held = std::min(overlap, total);
      std::copy(buffer.begin() + static_cast<long>(total - held), buffer.begin() + static_cast<long>(total),
                buffer.begin());
    }
  }
  close(mem);
  return places;
}

}  // namespace marrowby::testing
