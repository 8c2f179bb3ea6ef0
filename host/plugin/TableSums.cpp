#include "host/plugin/TableSums.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/base/Sha256.h"
#include "host/base/SystemError.h"
#include "host/plugin/PluginFiles.h"

namespace marrowby::host {

namespace {

struct SumLine {
  std::string digest;
  std::string name;
};

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// One line as sha256sum writes it; a name holding a backslash or a line end is escaped, and its
// line then starts with a backslash.
std::optional<SumLine> parseLine(const std::string& line) {
  std::size_t at = 0;
  const bool escaped = !line.empty() && line[0] == '\\';
  if (escaped) at = 1;
  if (line.size() < at + 64 + 2 + 1) return std::nullopt;
  SumLine sum;
  for (std::size_t i = 0; i < 64; ++i) {
    const char c = line[at + i];
    if (!isHex(c)) return std::nullopt;
    sum.digest += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  }
  at += 64;
  if (line[at] != ' ' || (line[at + 1] != ' ' && line[at + 1] != '*')) return std::nullopt;
  at += 2;
  for (; at < line.size(); ++at) {
    char c = line[at];
    if (escaped && c == '\\') {
      if (++at == line.size()) return std::nullopt;
      c = line[at] == 'n' ? '\n' : line[at] == 'r' ? '\r' : line[at] == '\\' ? '\\' : '\0';
      if (c == '\0') return std::nullopt;
    }
    sum.name += c;
  }
  return sum;
}

std::string formatLine(const std::string& digest, const std::string& name) {
  if (name.find_first_of("\\\n\r") == std::string::npos) return digest + "  " + name;
  std::string escaped;
  for (char c : name) {
    escaped += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
  }
  return "\\" + digest + "  " + escaped;
}

bool exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

Result<std::optional<TableSums>> readTableSums(const std::string& folder) {
  TableSums sums;
  sums.path = folder + kTableSumsFile;
  if (!exists(sums.path)) return std::optional<TableSums>();
  std::ifstream in(sums.path, std::ios::binary);
  if (!in) return Status::Error("cannot read " + sums.path + ": " + reasonOf(errno));
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::optional<SumLine> sum = parseLine(line);
    if (!sum) {
      return Status::Error(sums.path + " line " + std::to_string(number) +
                           " is no checksum line (a digest of 64 hexadecimal digits, two spaces and a file name)");
    }
    if (sums.digests.count(sum->name) == 0) sums.names.push_back(sum->name);
    sums.digests[sum->name] = sum->digest;
  }
  if (in.bad()) return Status::Error("cannot read " + sums.path + ": " + reasonOf(errno));
  return std::optional<TableSums>(std::move(sums));
}

Status verifyTableSum(const TableSums& sums, const std::string& folder, const std::string& fileName) {
  const std::string path = !fileName.empty() && fileName[0] == '/' ? fileName : folder + fileName;
  auto listed = sums.digests.find(fileName);
  if (listed == sums.digests.end()) {
    return Status::Error(sums.path + " does not list " + fileName +
                         ": a table beside a checksum file must have its line there");
  }
  if (!exists(path)) return Status::Error(path + " is missing: " + sums.path + " lists it");
  Result<std::string> digest = sha256HexOfFile(path);
  if (!digest.ok()) return digest.status();
  if (*digest != listed->second) {
    return Status::Error(path + " is damaged: its SHA-256 digest differs from the one in " + sums.path);
  }
  return Status::Ok();
}

Status verifyOtherSums(const TableSums& sums, const std::string& folder) {
  for (const std::string& name : sums.names) {
    if (std::find(std::begin(kTableFiles), std::end(kTableFiles), name) != std::end(kTableFiles)) continue;
    if (Status verified = verifyTableSum(sums, folder, name); !verified.ok()) return verified;
  }
  return Status::Ok();
}

Status verifyTableSums(const std::string& folder) {
  Result<std::optional<TableSums>> sums = readTableSums(folder);
  if (!sums.ok()) return sums.status();
  if (!*sums) return Status::Ok();
  for (const char* file : kTableFiles) {
    if (Status verified = verifyTableSum(**sums, folder, file); !verified.ok()) return verified;
  }
  return verifyOtherSums(**sums, folder);
}

Result<std::vector<std::string>> recordTableSum(const std::string& path) {
  const std::string folder = folderOf(path);
  const std::string name = path.substr(folder.size());
  const std::string sumsPath = folder + kTableSumsFile;
  Result<std::string> digest = sha256HexOfFile(path);
  if (!digest.ok()) return digest.status();

  const int lock = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0) return Status::Error("cannot open the folder of " + path + ": " + reasonOf(errno));
  if (flock(lock, LOCK_EX) != 0) {
    const int error = errno;
    ::close(lock);
    return Status::Error("cannot lock the folder of " + path + ": " + reasonOf(error));
  }
  std::vector<std::string> lines;
  std::vector<std::string> started;
  bool replaced = false;
  {
    std::ifstream in(sumsPath, std::ios::binary);
    std::string line;
    if (!in && std::find(std::begin(kTableFiles), std::end(kTableFiles), name) != std::end(kTableFiles)) {
      // A new SHA256SUMS lists the folder's other tables too: one that listed a single table would
      // have every host refuse the folder for the five it lacks.
      for (const char* table : kTableFiles) {
        std::error_code error;
        if (name == table || !std::filesystem::is_regular_file(folder + table, error)) continue;
        Result<std::string> other = sha256HexOfFile(folder + table);
        if (!other.ok()) {
          ::close(lock);
          return other.status();
        }
        lines.push_back(formatLine(*other, table));
        started.push_back(table);
      }
    }
    while (in && std::getline(in, line)) {
      std::optional<SumLine> sum = parseLine(line);
      if (sum && sum->name == name) {
        if (replaced) continue;
        line = formatLine(*digest, name);
        replaced = true;
      }
      lines.push_back(line);
    }
  }
  if (!replaced) lines.push_back(formatLine(*digest, name));
  const std::string partial = folder + "." + kTableSumsFile + ".partial-" + std::to_string(getpid());
  Status written;
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
    out.close();
    if (!out) written = Status::Error("cannot write " + sumsPath + ": " + reasonOf(errno));
  }
  if (written.ok() && std::rename(partial.c_str(), sumsPath.c_str()) != 0) {
    written = Status::Error("cannot write " + sumsPath + ": " + reasonOf(errno));
  }
  if (!written.ok()) std::remove(partial.c_str());
  ::close(lock);
  if (!written.ok()) return written;
  return started;
}

}  // namespace marrowby::host
