#include "host/output/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/base/SystemError.h"

namespace marrowby::host {

namespace {

constexpr std::size_t kStreamBuffer = 1u << 20;

// The process's file-creation mask, read without changing it (umask() would, for a moment,
// for every thread of the process).
mode_t currentUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

const char kPartial[] = ".partial-";

// The writer of a temporary file named prefix + "PID-XXXXXX", when the rest of name is that.
bool writerOf(const std::string& name, const std::string& prefix, pid_t& pid) {
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::size_t dash = name.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || name.size() - dash - 1 != 6) return false;
  long long number = 0;
  for (std::size_t i = prefix.size(); i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9' || number > 1'000'000'000) return false;
    number = number * 10 + (name[i] - '0');
  }
  pid = static_cast<pid_t>(number);
  return number > 0;
}

// No such process: kill() with no signal is refused with ESRCH (EPERM means it lives under
// another user).
bool processIsGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

OutputFile::~OutputFile() { discard(); }

void OutputFile::removeStaleTemporaries(const std::string& folder, const std::string& targetName) {
  const std::string prefix = "." + targetName + kPartial;
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    pid_t pid = 0;
    if (writerOf(name, prefix, pid) && pid != getpid() && processIsGone(pid)) stale.push_back(name);
  }
  closedir(directory);
  for (const std::string& name : stale) {
    const std::string path = (std::filesystem::path(folder) / name).string();
    struct stat info {};
    // Only a regular file of ours is taken for a leftover.
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
    if (unlink(path.c_str()) == 0) staleRemoved_.push_back(path);
  }
}

std::string staleTemporariesNote(const std::vector<const OutputFile*>& outputs) {
  std::vector<std::string> removed;
  for (const OutputFile* output : outputs) {
    removed.insert(removed.end(), output->staleRemoved().begin(), output->staleRemoved().end());
  }
  if (removed.empty()) return std::string();
  std::string note = removed.size() == 1 ? "removed a temporary file left by a run that was killed: "
                                         : "removed " + std::to_string(removed.size()) +
                                               " temporary files left by runs that were killed: ";
  for (std::size_t i = 0; i < removed.size(); ++i) note += (i ? ", " : "") + removed[i];
  return note;
}

void OutputFile::fail(const std::string& action, int error) {
  if (!problem_.empty()) return;
  problem_ = standardOutput_ ? action + " to standard output: " + reasonOf(error)
                             : action + " " + what_ + " " + name_ + ": " + reasonOf(error);
}

bool OutputFile::open(const std::string& path, const std::string& what) {
  discard();
  problem_.clear();
  staleRemoved_.clear();
  finished_ = false;
  what_ = what;
  if (path.empty() || path == "-") {
    standardOutput_ = true;
    name_ = "standard output";
    file_ = stdout;
    return true;
  }
  standardOutput_ = false;
  name_ = path;
  namespace fs = std::filesystem;
  std::error_code error;
  // Writing through a symbolic link replaces the file it points to, not the link.
  fs::path target = fs::symlink_status(path, error).type() == fs::file_type::symlink
                        ? fs::weakly_canonical(path, error)
                        : fs::path(path);
  if (error) target = path;
  target_ = target.string();
  struct stat info {};
  const bool exists = stat(target_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) {
    fail("cannot write", EISDIR);
    return false;
  }
  if (exists && !S_ISREG(info.st_mode)) {
    // A device or a pipe takes the bytes as they come; there is nothing to rename over.
    file_ = std::fopen(target_.c_str(), "wb");
    if (file_ == nullptr) {
      fail("cannot write", errno);
      return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, kStreamBuffer);
    return true;
  }
  // A file its owner made read-only stays protected, as it would be when written in place.
  if (exists && access(target_.c_str(), W_OK) != 0) {
    fail("cannot write", errno);
    return false;
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  removeStaleTemporaries(folder.string(), target.filename().string());
  std::string pattern = (folder / ("." + target.filename().string() + kPartial +
                                   std::to_string(getpid()) + "-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int descriptor = mkostemp(name.data(), O_CLOEXEC);
  if (descriptor < 0) {
    fail("cannot write", errno);
    return false;
  }
  temporary_ = name.data();
  // mkostemp creates the file for its owner only; the output gets the mode an ordinary new file
  // (or the file it replaces) would have.
  const mode_t mode = exists ? (info.st_mode & 07777) : (0666 & ~currentUmask());
  if (fchmod(descriptor, mode) != 0) {
    // Not fatal: the file is still the user's own.
  }
  file_ = fdopen(descriptor, "wb");
  if (file_ == nullptr) {
    const int why = errno;
    ::close(descriptor);
    unlink(temporary_.c_str());
    temporary_.clear();
    fail("cannot write", why);
    return false;
  }
  std::setvbuf(file_, nullptr, _IOFBF, kStreamBuffer);
  return true;
}

bool OutputFile::write(const char* data, std::size_t size) {
  if (file_ == nullptr || failed()) return false;
  if (size == 0) return true;
  errno = 0;
  if (std::fwrite(data, 1, size, file_) != size) {
    fail("cannot write", errno != 0 ? errno : EIO);
    return false;
  }
  return true;
}

bool OutputFile::finish() {
  if (file_ == nullptr) return !failed();
  errno = 0;
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail("cannot write", errno != 0 ? errno : EIO);
  if (!standardOutput_) {
    errno = 0;
    if (std::fclose(file_) != 0) fail("cannot write", errno != 0 ? errno : EIO);
  }
  file_ = nullptr;
  finished_ = true;
  return !failed();
}

bool OutputFile::commit() {
  if (!finished_ || failed()) return false;
  if (temporary_.empty()) return true;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    fail("cannot replace", errno);
    discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::discard() {
  if (file_ != nullptr && !standardOutput_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace marrowby::host
