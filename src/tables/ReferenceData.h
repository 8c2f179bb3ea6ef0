#pragma once
// All loaded reference tables. Emptied and refilled by every preparation; read-only while requests
// are grouped, so any number of threads may read it at once. The maps are node-based: references to
// entries stay valid until the next clear().

#include <boost/unordered_map.hpp>
#include <string>
#include <vector>

#include "tables/CodeList.h"
#include "tables/RuleDefinition.h"
#include "tables/TriggerTable.h"

namespace marrowby {

struct CombinationEntry {
  std::string combinedCode;
  const RuleDefinition* rule = nullptr;
};
using CombinationList = std::vector<CombinationEntry>;

class ReferenceData {
 public:
  const CodeList* findList(const std::string& name) const { return find(lists, name); }
  const ValidationList* findValidationList(const std::string& name) const {
    return find(validationLists, name);
  }
  const RuleDefinition* findRule(const std::string& name) const { return find(rules, name); }
  const CombinationList* findCombinations(const std::string& code) const {
    return find(combinations, code);
  }
  const std::string* findCodeText(const std::string& code) const { return find(codeTexts, code); }

  void clear() {
    validationLists.clear();
    lists.clear();
    rules.clear();
    triggerTable.clear();
    combinations.clear();
    codeTexts.clear();
  }

  // The indexes, filled by the loaders (and by tests that build data by hand).
  boost::unordered_map<std::string, ValidationList, TextHash> validationLists;
  boost::unordered_map<std::string, CodeList, TextHash> lists;
  boost::unordered_map<std::string, RuleDefinition, TextHash> rules;
  TriggerTable triggerTable;
  boost::unordered_map<std::string, CombinationList, TextHash> combinations;
  boost::unordered_map<std::string, std::string, TextHash> codeTexts;

 private:
  template <class Map>
  static const typename Map::mapped_type* find(const Map& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
  }
};

}  // namespace marrowby
