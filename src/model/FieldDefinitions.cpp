#include "model/FieldDefinitions.h"

#include <boost/unordered_map.hpp>
#include <functional>

#include "model/ItemNames.h"

namespace marrowby {
namespace {

using DefinitionMap = boost::unordered_map<std::string_view, FieldDefinition, std::hash<std::string_view>>;
using ModeDefinitionMap = boost::unordered_map<std::string_view, DefinitionMap, std::hash<std::string_view>>;

constexpr std::string_view kTrue = "true";

DefinitionMap buildDefaults() {
  DefinitionMap m;
  // Items without attributes get no entry.
#define MARROWBY_FIELD_ATTRIBUTES(...) FieldDefinition{__VA_ARGS__}
#define MARROWBY_DATA_ITEM(name, kind, attributes)                          \
  if (FieldDefinition definition = MARROWBY_FIELD_ATTRIBUTES attributes; \
      !definition.empty()) {                                                \
    m[item::name] = std::move(definition);                                  \
  }
#include "model/DataItems.def"
#undef MARROWBY_DATA_ITEM
#undef MARROWBY_FIELD_ATTRIBUTES
  return m;
}

ModeDefinitionMap buildModes() {
  ModeDefinitionMap m;
  m["APC"][item::Id] = {{"required", kTrue}, {"persistOnCopy", kTrue}};
  m["APC"][item::PROCODET] = {{"required", kTrue}, {"default", "XXX"}, {"persistOnCopy", kTrue}};
  m["APC"][item::Diagnosis] = {{"required", kTrue}, {"requiredLimit", "1"}, {"uppercase", kTrue},
                           {"persistOnCopy", kTrue}, {"persistOnCopyLimit", "1"}};
  m["NRD"][item::Age] = {{"required", kTrue}};
  m["EM"][item::Age] = {{"required", kTrue}};
  m["PCC"][item::Diagnosis] = {{"uppercase", kTrue}};
  return m;
}

const DefinitionMap& defaultFieldDefinitions() {
  static const DefinitionMap instance = buildDefaults();
  return instance;
}

const ModeDefinitionMap& modeFieldDefinitions() {
  static const ModeDefinitionMap instance = buildModes();
  return instance;
}

// Both tables exist before any export can run.
[[maybe_unused]] const DefinitionMap& kDefaultsBuilt = defaultFieldDefinitions();
[[maybe_unused]] const ModeDefinitionMap& kModesBuilt = modeFieldDefinitions();

}  // namespace

const FieldDefinition* fieldDefinition(std::string_view mode, std::string_view item) {
  const ModeDefinitionMap& modes = modeFieldDefinitions();
  auto m = modes.find(mode);
  if (m != modes.end()) {
    auto it = m->second.find(item);
    if (it != m->second.end()) return &it->second;
  }
  const DefinitionMap& defaults = defaultFieldDefinitions();
  auto it = defaults.find(item);
  return it == defaults.end() ? nullptr : &it->second;
}

}  // namespace marrowby
