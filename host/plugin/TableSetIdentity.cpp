#include "host/plugin/TableSetIdentity.h"

#include <sys/stat.h>

#include <cerrno>

#include "host/base/Sha256.h"

namespace marrowby::host {

std::string defaultTableSetName(const std::string& folder) {
  std::string bare = folder;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  const std::size_t slash = bare.rfind('/');
  std::string last = slash == std::string::npos ? bare : bare.substr(slash + 1);
  return last.empty() || last == "." || last == ".." ? bare : last;
}

TableSetIdentity identifyTableSet(const std::string& name, const std::string& folder) {
  TableSetIdentity tables;
  tables.folder = folder.empty() || folder.back() == '/' ? folder : folder + '/';
  tables.name = name.empty() ? defaultTableSetName(tables.folder) : name;
  const std::string sums = tables.folder + kTableSumsFile;
  struct stat info {};
  if (stat(sums.c_str(), &info) != 0 && errno == ENOENT) return tables;
  Result<std::string> digest = sha256HexOfFile(sums);
  if (digest.ok()) {
    tables.sumsDigest = *digest;
  } else {
    tables.sumsProblem = digest.status().message();
  }
  return tables;
}

std::string tableSetText(const TableSetIdentity& tables) {
  std::string text = tables.name + " (" + tables.folder + "), ";
  if (!tables.sumsDigest.empty()) return text + kTableSumsFile + " " + tables.sumsDigest;
  if (!tables.sumsProblem.empty()) return text + kTableSumsFile + " unreadable";
  return text + "no " + kTableSumsFile;
}

}  // namespace marrowby::host
