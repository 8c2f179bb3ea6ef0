#pragma once
// The names of the prepared tables' rules, lists and trigger lists, found from their addresses.
// The tables keep names only as the keys of their indexes, so each index is read once, the first
// time a name from it is asked for. REQUIRES: data outlives the object and does not change.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tables/ReferenceData.h"

namespace marrowby {

class TraceNames {
 public:
  explicit TraceNames(const ReferenceData& data) : data_(data) {}

  // "" for an address the tables do not hold (a rule or list built by hand).
  std::string_view rule(const RuleDefinition* rule);
  std::string_view list(const CodeList* list);
  std::string_view validationList(const ValidationList* list);

  struct CodeMapName {
    std::string_view section;
    std::string_view type;
  };
  // Empty names for a map the trigger table does not hold.
  CodeMapName codeMap(const TriggerCodeMap* map);

  struct TriggerListName {
    std::string_view section;
    std::string_view type;
    std::string code;
    bool found = false;
  };
  // The section, type and code under which list is filed (found false when none).
  const TriggerListName& triggerList(const TriggerList* list);

 private:
  void indexCodeMaps();

  const ReferenceData& data_;
  std::unordered_map<const void*, std::string_view> rules_;
  std::unordered_map<const void*, std::string_view> lists_;
  std::unordered_map<const void*, std::string_view> validationLists_;
  std::unordered_map<const TriggerCodeMap*, CodeMapName> codeMaps_;
  bool codeMapsIndexed_ = false;
  std::unordered_map<const TriggerList*, TriggerListName> triggerLists_;
};

}  // namespace marrowby
