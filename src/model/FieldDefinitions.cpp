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
  m[item::Id] = {{"persistOnCopy", kTrue}};
  m[item::PROCODET] = {{"default", "XXX"}, {"persistOnCopy", kTrue}};
  m[item::Diagnosis] = {{"uppercase", kTrue}, {"persistOnCopy", kTrue}, {"persistOnCopyLimit", "1"}};
  m[item::Procedure] = {{"uppercase", kTrue}};
  m[item::Age] = {{"required", kTrue}, {"persistOnCopy", kTrue}, {"default", "25"}};
  m[item::SEX] = {{"required", kTrue}, {"persistOnCopy", kTrue}, {"default", "1"}};
  m[item::DISDATE] = {{"required", kTrue}, {"default", "20200410"}, {"persistOnCopy", kTrue}, {"date", kTrue}};
  m[item::MAINSPEF] = {{"required", kTrue}, {"default", "300"}, {"persistOnCopy", kTrue}};
  m[item::TRETSPEF] = {{"required", kTrue}, {"default", "300"}, {"persistOnCopy", kTrue}};
  m[item::FIRSTATT] = {{"required", kTrue}, {"default", "1"}};
  m[item::ACC_CCUF] = {{"required", kTrue}, {"default", "01"}};
  for (std::string_view day : {item::BCSD, item::ACSD, item::BRSD, item::ARSD, item::RSD, item::NSD,
                                item::DSD, item::LSD, item::CCL2D, item::CCL3D}) {
    m[day] = {{"default", "1"}};
  }
  m[item::CC_Start_Date] = {{"default", "20200401"}};
  m[item::CC_Discharge_Date] = {{"default", "20200401"}};
  m[item::PCC_CCUF] = {{"required", kTrue}, {"default", "04"}, {"persistOnCopy", kTrue}};
  m[item::PerWt] = {{"required", kTrue}, {"default", "3.000"}, {"persistOnCopy", kTrue}};
  m[item::GestLen] = {{"required", kTrue}, {"default", "40"}, {"persistOnCopy", kTrue}};
  m[item::Age_days] = {{"required", kTrue}, {"default", "0"}, {"incrementOnCopy", "1"}};
  m[item::NCC_CCUF] = {{"required", kTrue}, {"default", "13"}, {"persistOnCopy", kTrue}};
  m[item::CCDate] = {{"required", kTrue}, {"default", "20200401"}, {"incrementOnCopy", "1"}, {"date", kTrue}};
  m[item::ADMISORC] = {{"required", kTrue}, {"default", "19"}, {"persistOnCopy", kTrue}};
  m[item::ADMIMETH] = {{"required", kTrue}, {"default", "11"}, {"persistOnCopy", kTrue}};
  m[item::DISMETH] = {{"required", kTrue}, {"default", "1"}, {"persistOnCopy", kTrue}};
  m[item::DISDEST] = {{"required", kTrue}, {"default", "19"}, {"persistOnCopy", kTrue}};
  m[item::CLASSPAT] = {{"required", kTrue}, {"default", "1"}, {"persistOnCopy", kTrue}};
  m[item::NEOCARE] = {{"default", "8"}, {"persistOnCopy", kTrue}};
  m[item::EpiDur] = {{"required", kTrue}, {"default", "0"}, {"persistOnCopy", kTrue}};
  m[item::CRITICALCAREDAYS] = {{"default", "0"}};
  m[item::REHABILITATIONDAYS] = {{"default", "0"}};
  m[item::SPCDAYS] = {{"default", "0"}};
  m[item::HBV] = {{"default", "UNK"}};
  m[item::HCV] = {{"default", "UNK"}};
  m[item::HIV] = {{"default", "UNK"}};
  m[item::RenalMod] = {{"required", kTrue}};
  m[item::RenalSite] = {{"required", kTrue}};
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
