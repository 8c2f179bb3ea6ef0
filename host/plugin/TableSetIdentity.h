#pragma once
// Which tables a run used, as every output that names them gives it: the name the user gave the
// table set (or the last part of its folder), the folder, and the SHA-256 digest of the folder's
// SHA256SUMS file when it has one (the file lists the digest of each table, so its own digest
// stands for the whole set).

#include <string>

namespace marrowby::host {

// The file of a data folder that lists the digests of its tables.
inline constexpr const char* kTableSumsFile = "SHA256SUMS";

struct TableSetIdentity {
  std::string name;
  std::string folder;      // ending with '/'
  std::string sumsDigest;  // 64 hexadecimal digits; empty when the folder has no SHA256SUMS
  // Why the SHA256SUMS file that exists could not be read; empty when it was, or is absent.
  std::string sumsProblem;
};

// The last part of folder ("t/2020-21/" is "2020-21"); the folder itself when it has none ("/").
std::string defaultTableSetName(const std::string& folder);

// The identity of the tables in folder, named name (defaultTableSetName when empty). Reads the
// folder's SHA256SUMS when present; never fails.
TableSetIdentity identifyTableSet(const std::string& name, const std::string& folder);

// One line for a person: "2020-21 (t/old/), SHA256SUMS 3f...9c" or "demo (d/), no SHA256SUMS".
std::string tableSetText(const TableSetIdentity& tables);

}  // namespace marrowby::host
