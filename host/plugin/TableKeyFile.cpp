#include "host/plugin/TableKeyFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "host/base/SystemError.h"

namespace marrowby::host {

namespace {
constexpr std::size_t kLongestKey = 56;
}  // namespace

Result<std::string> readKeyFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return Status::Error("cannot read the key file " + path + ": it is a folder, not a file");
  }
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return Status::Error("cannot read the key file " + path + ": " + reasonOf(errno));
  std::string key;
  char chunk[256];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) key.append(chunk, got);
  const bool bad = std::ferror(in) != 0;
  const int why = errno;
  std::fclose(in);
  if (bad) return Status::Error("cannot read the key file " + path + ": " + reasonOf(why));
  // Editors end the file with a line end; it is not part of the key.
  if (!key.empty() && key.back() == '\n') {
    key.pop_back();
    if (!key.empty() && key.back() == '\r') key.pop_back();
  }
  if (Status checked = checkTableKey(key, "the key in " + path); !checked.ok()) return checked;
  return key;
}

Status checkTableKey(const std::string& key, const std::string& source) {
  if (key.find('\0') != std::string::npos) {
    return Status::Error(source + " holds a zero byte: a key is text without zero bytes");
  }
  if (key.empty() || key.size() > kLongestKey) {
    return Status::Error(source + " has a wrong length (" + std::to_string(key.size()) +
                         " bytes): a key must be 1 to 56 bytes");
  }
  return Status::Ok();
}

}  // namespace marrowby::host
