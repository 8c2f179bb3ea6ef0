#include "host/plugin/TableKeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/base/SystemError.h"

namespace marrowby::host {

namespace {

constexpr std::size_t kLongestKey = 56;

Status zeroByteError(const std::string& source) {
  return Status::Error(source + " holds a zero byte: a key is text without zero bytes");
}

Status lengthError(const std::string& source, std::size_t size) {
  return Status::Error(source + " has a wrong length (" + std::to_string(size) +
                       " bytes): a key must be 1 to 56 bytes");
}

// The bytes read of a key file, wiped however the reading ends. Only the first bytes are kept:
// a longer file is refused by its length, which is counted all the same.
struct KeyFileBytes {
  char kept[kLongestKey + 2] = {};  // the longest key and a CRLF
  char chunk[256] = {};
  std::size_t size = 0;
  bool zeroByte = false;
  char last[2] = {};  // the last two bytes of the file, for its line end
  ~KeyFileBytes() {
    wipeBytes(kept, sizeof kept);
    wipeBytes(chunk, sizeof chunk);
    wipeBytes(last, sizeof last);
  }
};

}  // namespace

Result<SecretText> readKeyFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return Status::Error("cannot read the key file " + path + ": it is a folder, not a file");
  }
  // Read with the system's own calls: a stdio stream would keep the key in its buffer, freed
  // unwiped when the stream closes.
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Status::Error("cannot read the key file " + path + ": " + reasonOf(errno));
  KeyFileBytes bytes;
  int why = 0;
  for (;;) {
    const ssize_t got = ::read(in, bytes.chunk, sizeof bytes.chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) why = errno;
    if (got <= 0) break;
    const std::size_t n = static_cast<std::size_t>(got);
    if (std::memchr(bytes.chunk, '\0', n) != nullptr) bytes.zeroByte = true;
    if (bytes.size < sizeof bytes.kept) {
      std::memcpy(bytes.kept + bytes.size, bytes.chunk, std::min(n, sizeof bytes.kept - bytes.size));
    }
    for (std::size_t i = n >= 2 ? n - 2 : 0; i < n; ++i) {
      bytes.last[0] = bytes.last[1];
      bytes.last[1] = bytes.chunk[i];
    }
    bytes.size += n;
  }
  ::close(in);
  if (why != 0) return Status::Error("cannot read the key file " + path + ": " + reasonOf(why));
  // Editors end the file with a line end; it is not part of the key.
  std::size_t size = bytes.size;
  if (size >= 1 && bytes.last[1] == '\n') {
    --size;
    if (size >= 1 && bytes.last[0] == '\r') --size;
  }
  const std::string source = "the key in " + path;
  if (bytes.zeroByte) return zeroByteError(source);
  if (size == 0 || size > kLongestKey) return lengthError(source, size);
  return SecretText(bytes.kept, size);
}

Status checkTableKey(std::string_view key, const std::string& source) {
  if (key.find('\0') != std::string_view::npos) return zeroByteError(source);
  if (key.empty() || key.size() > kLongestKey) return lengthError(source, key.size());
  return Status::Ok();
}

}  // namespace marrowby::host
