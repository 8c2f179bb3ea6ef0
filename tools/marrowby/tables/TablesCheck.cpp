// "marrowby tables check": loads the six tables of a folder through the plug-in's own loaders,
// reports each table, then prepares the modes as the plug-in would.
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

#include "TableText.h"
#include "Tables.h"
#include "plugin/Processor.h"
#include "tables/TableLoadError.h"
#include "tables/TableLoaders.h"

namespace marrowby::cli {


namespace {

// One line of the report: file, row count (or "-" for a table that did not load) and status.
void printLine(const std::string& name, const std::optional<std::size_t>& rows, const std::string& status) {
  std::cout << std::left << std::setw(30) << name << std::right << std::setw(8)
            << (rows ? std::to_string(*rows) : std::string(name == "modes" ? "" : "-"))
            << std::left << std::setw(6) << (!rows ? "" : *rows == 1 ? " row" : " rows") << status << '\n';
}

// The first thing worth saying about a table that loaded.
std::string statusOf(const TableLoadStats& stats, bool isText) {
  if (stats.rows == 0 && (!isText || stats.endingFields != 0)) {
    return "no loadable row: the key deciphers this file to nothing loadable (a wrong key, or a "
           "damaged file)";
  }
  if (!isText) return "the deciphered text holds bytes that no table text has (a damaged file?)";
  if (stats.endingFields == 0) return "ok";
  std::ostringstream text;
  text << "the table ends after row " << stats.rows << " at a record of " << stats.endingFields
       << " fields (its rows have " << stats.expectedFields << "); the rows after it are ignored";
  return text.str();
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

  const Blowfish cipher(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  ReferenceData data;
  bool loaded = true;
  bool abandoned = false;
  for (const TableFile& table : kTableFiles) {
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
    TableLoadStats stats;
    try {
      if (table.load(data, path, key, &stats)) {
        // A wrong key can also give a header-only table whose "header" ate the whole text.
        const std::optional<bool> text = decipheresToTableText(path, cipher);
        printLine(table.fileName, stats.rows, statusOf(stats, text.value_or(false)));
      } else {
        printLine(table.fileName, std::nullopt, "cannot read " + path);
        loaded = false;
      }
    } catch (const TableLoadError& loadError) {
      printLine(table.fileName, stats.rows, loadError.what());
      loaded = false;
      abandoned = true;
    }
  }

  if (!loaded) {
    printLine("modes", std::nullopt, "not prepared: the tables did not load");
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
  return prepared == 1 ? kExitOk : kExitFailed;
}

}  // namespace marrowby::cli
