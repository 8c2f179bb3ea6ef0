#pragma once
// The checksum file of a table folder, SHA256SUMS: one line per file, its SHA-256 digest in
// hexadecimal, two spaces (or a space and '*') and the file name, as sha256sum writes it and
// "sha256sum -c" reads it. "marrowby tables encrypt" keeps it beside the tables it writes; a host
// that finds it verifies the six tables before it prepares the plug-in with them.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/base/Status.h"

namespace marrowby::host {

inline constexpr const char* kTableSumsFile = "SHA256SUMS";

// The digests of one SHA256SUMS file, by file name.
struct TableSums {
  std::string path;                               // the SHA256SUMS file
  std::map<std::string, std::string> digests;     // lower-case hexadecimal
  std::vector<std::string> names;                 // in the order of the file
};

// The SHA256SUMS of folder (ending with '/'): nothing when the folder has none; an error naming it
// and the line when a line is no checksum line, or with the system's reason when it cannot be read.
Result<std::optional<TableSums>> readTableSums(const std::string& folder);

// Whether folder's file of that name has the digest sums lists: an error naming the file when
// sums does not list it, it is missing or unreadable, or its digest differs.
Status verifyTableSum(const TableSums& sums, const std::string& folder, const std::string& fileName);

// The files sums lists that are not among the six tables, as "sha256sum -c" would verify them:
// the first one missing or with another digest, named.
Status verifyOtherSums(const TableSums& sums, const std::string& folder);

// folder (ending with '/') against its SHA256SUMS: ok when there is none, or when it lists each of
// the six tables and every file it lists is there with its digest; else the first problem, naming
// the file.
Status verifyTableSums(const std::string& folder);

// Records the digest of the file at path in the SHA256SUMS of its folder, replacing the line of its
// name or adding one (other lines are kept as they are). The file is replaced whole, under a lock
// on the folder, so that tables enciphered side by side all get their line. When the folder had no
// SHA256SUMS and path is one of the six tables, the new file also lists the other tables the folder
// holds, as they are now: their names are returned (else nothing), for the caller to say so.
Result<std::vector<std::string>> recordTableSum(const std::string& path);

}  // namespace marrowby::host
