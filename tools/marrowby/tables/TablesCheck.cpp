// "marrowby tables check": verifies the folder's SHA256SUMS when it has one, loads the six tables
// of a folder through the plug-in's own loaders, reports each table, then prepares the modes as
// the plug-in would.
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

#include "Tables.h"
#include "host/plugin/TableSums.h"
#include "plugin/Processor.h"
#include "tables/TableLoadError.h"
#include "tables/TableLoaders.h"

namespace marrowby::cli {


namespace {

// One line of the report: file, row count (or "-" for a table that did not load) and status; the
// modes and the checksum file have no count.
void printLine(const std::string& name, const std::optional<std::size_t>& rows, const std::string& status) {
  std::cout << std::left << std::setw(30) << name << std::right << std::setw(8)
            << (rows ? std::to_string(*rows) : std::string(name == "modes" || name == host::kTableSumsFile ? "" : "-"))
            << std::left << std::setw(6) << (!rows ? "" : *rows == 1 ? " row" : " rows") << status << '\n';
}

std::string fields(std::size_t count) { return std::to_string(count) + (count == 1 ? " field" : " fields"); }

// The first thing worth saying about a table that loaded; empty when it is fine.
std::string problemOf(const TableLoadStats& stats) {
  if (stats.empty) return "the file is empty";
  if (stats.rows == 0 && stats.endingFields != 0) {
    return "no loadable row: its first record has " + fields(stats.endingFields) + " (its rows have " +
           stats.expectedFields + ")";
  }
  if (stats.endingFields == 0) return "";
  std::ostringstream text;
  text << "the table ends after row " << stats.rows << " at a record of " << fields(stats.endingFields)
       << " (its rows have " << stats.expectedFields << "); the rows after it are ignored";
  return text.str();
}

// A damage message after the count of the rows read before it: they were read, then the damage
// met (or, for a digest that differs, the whole file read and found damaged).
std::string afterRowsRead(const std::string& problem, bool loadStopped) {
  static const std::string kDamaged = "is damaged: ";
  if (problem.compare(0, kDamaged.size(), kDamaged) != 0) return problem;
  return (loadStopped ? "read, then damaged: " : "read, but the file is damaged: ") + problem.substr(kDamaged.size());
}

// A message without the path it starts with (quoted, as the loaders write it, or not): the line
// names the file already.
std::string withoutPath(const std::string& message, const std::string& path) {
  for (const std::string& start : {"\"" + path + "\" ", path + " "}) {
    if (message.compare(0, start.size(), start) == 0) return message.substr(start.size());
  }
  return message;
}

}  // namespace

int checkTables(const std::string& folder, const std::string& key) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    printError(folder + ": no such folder");
    return kExitFailed;
  }
  // The plug-in takes the folder as a plain prefix; here a missing separator is added for the user.
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";

  host::Result<std::optional<host::TableSums>> sums = host::readTableSums(prefix);
  if (!sums.ok()) {
    printLine(host::kTableSumsFile, std::nullopt, sums.status().message());
    printLine("modes", std::nullopt, "not prepared: the checksum file cannot be read");
    return kExitFailed;
  }

  ReferenceData data;
  bool loaded = true;
  bool intact = true;
  bool abandoned = false;
  TableLoadStats seen[kTableFileCount];
  for (std::size_t i = 0; i < kTableFileCount; ++i) {
    const TableFile& table = kTableFiles[i];
    const std::string path = prefix + table.fileName;
    if (abandoned) {
      printLine(table.fileName, std::nullopt, "not loaded: an earlier table raised a load error");
      continue;
    }
    if (!std::filesystem::exists(path, error)) {
      printLine(table.fileName, std::nullopt, "missing file " + path);
      loaded = false;
      continue;
    }
    std::optional<std::string> sumProblem;
    if (*sums) {
      host::Status verified = host::verifyTableSum(**sums, prefix, table.fileName);
      if (!verified.ok()) sumProblem = withoutPath(verified.message(), path);
    }
    TableLoadStats& stats = seen[i];
    try {
      const Status read = table.load(data, path, key, &stats);
      std::string problem = !read.ok() ? withoutPath(read.message(), path) : problemOf(stats);
      if (sumProblem) problem = *sumProblem;
      if (!read.ok()) loaded = false;
      if (!problem.empty()) intact = false;
      const bool rowsShown = read.ok() || stats.rows > 0;
      if (rowsShown) problem = afterRowsRead(problem, !sumProblem && !read.ok());
      printLine(table.fileName, rowsShown ? std::optional<std::size_t>(stats.rows) : std::nullopt,
                problem.empty() ? "ok" : problem);
    } catch (const TableLoadError& loadError) {
      printLine(table.fileName, stats.rows, sumProblem ? *sumProblem : std::string(loadError.what()));
      loaded = false;
      abandoned = true;
    }
  }

  // The other files the checksums list are verified as "sha256sum -c" would.
  if (*sums) {
    if (host::Status others = host::verifyOtherSums(**sums, prefix); !others.ok()) {
      printLine(host::kTableSumsFile, std::nullopt, others.message());
      intact = false;
    }
  }
  if (!loaded) {
    printLine("modes", std::nullopt,
              decipherToNoTableText(seen, kTableFileCount)
                  ? "not prepared: the tables decipher to nothing usable: the table key may be wrong"
                  : "not prepared: the tables did not load");
    return kExitFailed;
  }
  Processor processor;
  processor.setTableKey(key);
  std::string message;
  const int prepared = processor.PrepareChecked(prefix.c_str(), message);
  if (prepared == 1) {
    printLine("modes", std::nullopt, "all seven prepared");
  } else {
    // One reason per line: each mode that could not prepare, then the bindings its tables lack.
    std::istringstream reasons(message);
    std::string reason;
    std::getline(reasons, reason);
    printLine("modes", std::nullopt, "not ready: " + reason);
    while (std::getline(reasons, reason)) std::cout << std::string(44, ' ') << reason << '\n';
  }
  if (!*sums) {
    // Without digests a table cut at a block boundary still reads as whole tables.
    printLine(host::kTableSumsFile, std::nullopt,
              "none: the files are not verified by their digests (marrowby tables encrypt starts one)");
  }
  return prepared == 1 && intact ? kExitOk : kExitFailed;
}

}  // namespace marrowby::cli
