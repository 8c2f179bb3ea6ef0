#include "plugin/PreparedState.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <utility>

#include "tables/TableLoadStats.h"
#include "tables/TableLoaders.h"

namespace marrowby {

namespace {

// The folder is a plain prefix: no separator is inserted before the file names. A text that lacks
// its trailing '/' is still read as the folder it names, unless it is a prefix of table files.
std::string tableFolder(const std::string& text) {
  if (text.empty() || text.back() == '/') return text;
  for (const TableFile& table : kTableFiles) {
    if (access((text + table.fileName).c_str(), F_OK) == 0) return text;
  }
  struct stat status;
  if (stat(text.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return text + "/";
  return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

Preparation buildPreparedState(const std::string& folderText, const std::string& key) {
  const std::string folder = tableFolder(folderText);
  auto state = std::make_unique<PreparedState>();
  Preparation result;
  // One line per table that failed, and one per empty table, in load order: an empty table is
  // named only when preparation fails, since a test or a mode may do without one.
  Status tables;
  Status empties;
  bool failed = false;
  bool damaged = false;
  TableLoadStats seen[kTableFileCount];
  for (std::size_t i = 0; i < kTableFileCount; ++i) {
    const TableFile& table = kTableFiles[i];
    const std::string path = folder + table.fileName;
    TableLoadStats& stats = seen[i];
    try {
      const Status loaded = table.load(state->referenceData, path, key, &stats);
      if (!loaded.ok()) {
        failed = true;
        damaged = damaged || stats.damaged;
        tables.addReasons(loaded);
      } else if (stats.empty) {
        tables.addReason(quoted(path) + " is empty");
        empties.addReason(quoted(path) + " is empty");
      }
    } catch (const TableLoadError& error) {
      // What a table names may be missing because a table before it did not load: that table is
      // the cause, and its line comes first. The load ended before the table's own text was read
      // whole, and damage there would be a cause too.
      if (Status text = checkTableText(path, key, &stats); !text.ok()) {
        damaged = damaged || stats.damaged;
        tables.addReasons(text);
      }
      if (!damaged) result.loadError = error;
      tables.addReason(quoted(path) + " is inconsistent: " + error.what());
      result.tablesRefused = true;
      failed = true;
      break;
    }
  }
  result.tablesRefused = result.tablesRefused || damaged;
  if (decipherToNoTableText(seen, kTableFileCount)) {
    result.status = Status::Error("the tables in " + quoted(folder) +
                                  " decipher to nothing usable: the table key may be wrong");
    return result;
  }
  if (failed) {
    result.status = std::move(tables);
    return result;
  }

  ModeProcessorBase* const modes[] = {&state->renal, &state->nac, &state->apc, &state->ncc,
                                      &state->acc,   &state->em,  &state->pcc};
  std::map<std::string, ModeProcessorBase*> byCode;
  for (ModeProcessorBase* mode : modes) {
    state->modeTable.emplace(mode->Code(), mode);
    byCode.emplace(mode->Code(), mode);
  }
  // Ordered by code as the mode table is, so the modes are prepared in ascending code order.
  Status status;
  for (auto& [code, mode] : byCode) {
    if (!mode->Prepare(state->referenceData)) {
      status.addReason("mode " + code + " could not prepare");
      for (const std::string& missing : mode->missingBindings()) status.addReason(missing);
    }
  }
  if (!status.ok()) result.status = std::move(empties.addReasons(status));
  result.state = std::move(state);
  return result;
}

}  // namespace marrowby
