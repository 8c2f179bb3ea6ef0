#include "host/input/InputIdentity.h"

#include <sys/stat.h>

#include <utility>

namespace marrowby::host {

InputIdentity::InputIdentity(int descriptor, std::string path)
    : descriptor_(descriptor), path_(std::move(path)) {
  struct stat info {};
  if (descriptor_ < 0 || fstat(descriptor_, &info) != 0 || !S_ISREG(info.st_mode)) return;
  watched_ = true;
  size_ = static_cast<std::uint64_t>(info.st_size);
  device_ = info.st_dev;
  inode_ = info.st_ino;
}

Status InputIdentity::check() const {
  if (!watched_) return Status::Ok();
  struct stat now {};
  if (fstat(descriptor_, &now) == 0 && static_cast<std::uint64_t>(now.st_size) < size_) {
    return Status::Error("shrank from " + std::to_string(size_) + " to " + std::to_string(now.st_size) +
                         " bytes while it was read");
  }
  if (path_.empty()) return Status::Ok();
  struct stat named {};
  if (stat(path_.c_str(), &named) != 0) return Status::Error("was removed while it was read");
  if (named.st_dev != device_ || named.st_ino != inode_) {
    return Status::Error("was replaced by another file while it was read");
  }
  return Status::Ok();
}

}  // namespace marrowby::host
