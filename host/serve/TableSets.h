#pragma once
// The table sets a server answers with: each a name, the folder its tables came from, its identity
// (the digest of the folder's SHA256SUMS, when it has one) and the plug-in prepared with it. A call
// picks one by name ("?tables=NAME"); the first is the default. The list is built before the server
// starts and only read afterwards, from any thread.

#include <optional>
#include <string>
#include <vector>

#include "host/base/Status.h"
#include "host/plugin/PluginLibrary.h"

namespace marrowby::host {

// A "--data [NAME=]FOLDER" argument: NAME when the text before the first '=' is a name (no '/'),
// else the folder's last part (defaultTableSetName: "build/data/demo/" is "demo"). The name goes
// in URLs ("?tables=NAME"), so it may hold letters, digits, '-', '_' and '.' only.
struct TableSetArgument {
  std::string name;
  std::string folder;
};
Result<TableSetArgument> parseTableSetArgument(const std::string& text);

struct ServedTables {
  std::string name;
  std::string folder;                   // ending with '/'
  std::optional<std::string> identity;  // SHA-256 of the folder's SHA256SUMS
  const PluginLibrary* plugin = nullptr;  // prepared; outlives the server
  std::string schema;                   // the plug-in's schema document, as it wrote it
};

class TableSetList {
 public:
  // REQUIRES: names differ; every plugin outlives the list.
  void add(ServedTables tables) { sets_.push_back(std::move(tables)); }
  bool empty() const { return sets_.empty(); }
  const std::vector<ServedTables>& sets() const { return sets_; }
  // The set of that name; the first when name is empty; null when there is none.
  const ServedTables* find(const std::string& name) const;
  // The names, comma-separated, for a message.
  std::string names() const;
  // {"tables":[{"name":...,"folder":...,"identity":... or null}, ...]}
  std::string json() const;

 private:
  std::vector<ServedTables> sets_;
};

}  // namespace marrowby::host
