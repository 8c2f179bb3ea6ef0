#include "host/base/FileNames.h"

#include <sys/stat.h>

#include <filesystem>

namespace marrowby::host {

bool isSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::exists(a, error) && std::filesystem::exists(b, error) &&
         std::filesystem::equivalent(a, b, error);
}

bool namesSameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Devices and pipes ("/dev/null" twice) take any number of writers.
  for (const std::string* path : {&a, &b}) {
    if (fs::exists(*path, error) && !fs::is_regular_file(*path, error)) return false;
  }
  if (isSameFile(a, b)) return true;
  const fs::path first = fs::weakly_canonical(fs::absolute(a, error), error);
  if (error) return a == b;
  const fs::path second = fs::weakly_canonical(fs::absolute(b, error), error);
  if (error) return a == b;
  return first == second;
}

std::uint64_t regularFileSize(std::FILE* file) {
  struct stat info {};
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode)) return static_cast<std::uint64_t>(info.st_size);
  return 0;
}

}  // namespace marrowby::host
