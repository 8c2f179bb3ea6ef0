#include "trace/TraceNames.h"

namespace marrowby {
namespace {

template <class Map>
std::string_view nameIn(std::unordered_map<const void*, std::string_view>& names, const Map& index,
                        const void* address) {
  if (!address) return {};
  if (names.empty()) {
    names.reserve(index.size());
    for (const auto& [name, value] : index) names.emplace(&value, name);
  }
  auto it = names.find(address);
  return it == names.end() ? std::string_view() : it->second;
}

}  // namespace

std::string_view TraceNames::rule(const RuleDefinition* rule) {
  return nameIn(rules_, data_.rules, rule);
}

std::string_view TraceNames::list(const CodeList* list) {
  return nameIn(lists_, data_.lists, list);
}

std::string_view TraceNames::validationList(const ValidationList* list) {
  return nameIn(validationLists_, data_.validationLists, list);
}

void TraceNames::indexCodeMaps() {
  if (codeMapsIndexed_) return;
  codeMapsIndexed_ = true;
  data_.triggerTable.forEachSection([&](const std::string& section, const TriggerSection& types) {
    types.forEachType([&](const std::string& type, const TriggerCodeMap& codes) {
      codeMaps_.emplace(&codes, CodeMapName{section, type});
    });
  });
}

TraceNames::CodeMapName TraceNames::codeMap(const TriggerCodeMap* map) {
  indexCodeMaps();
  auto it = codeMaps_.find(map);
  return it == codeMaps_.end() ? CodeMapName{} : it->second;
}

const TraceNames::TriggerListName& TraceNames::triggerList(const TriggerList* list) {
  auto [it, added] = triggerLists_.try_emplace(list);
  if (!added || !list) return it->second;
  // Only lists bound at preparation (a step's "Default" row) come here, a few per request: a
  // walk over the codes finds them without an index of every code.
  indexCodeMaps();
  TriggerListName& name = it->second;
  for (const auto& entry : codeMaps_) {
    const CodeMapName& mapName = entry.second;
    entry.first->forEachCode([&](std::string_view code, const TriggerList& candidate) {
      if (name.found || &candidate != list) return;
      name = TriggerListName{mapName.section, mapName.type, std::string(code), true};
    });
    if (name.found) break;
  }
  return name;
}

}  // namespace marrowby
