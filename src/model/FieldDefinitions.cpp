#include "model/FieldDefinitions.h"

#include <boost/unordered_map.hpp>
#include <functional>

namespace marrowby {
namespace {

using DefinitionMap = boost::unordered_map<std::string_view, FieldDefinition, std::hash<std::string_view>>;
using ModeDefinitionMap = boost::unordered_map<std::string_view, DefinitionMap, std::hash<std::string_view>>;

constexpr std::string_view kTrue = "true";

DefinitionMap buildDefaults() {
  DefinitionMap m;
  m["Id"] = {{"persistOnCopy", kTrue}};
  m["PROCODET"] = {{"default", "XXX"}, {"persistOnCopy", kTrue}};
  m["Diagnosis"] = {{"uppercase", kTrue}, {"persistOnCopy", kTrue}, {"persistOnCopyLimit", "1"}};
  m["Procedure"] = {{"uppercase", kTrue}};
  m["Age"] = {{"required", kTrue}, {"persistOnCopy", kTrue}, {"default", "25"}};
  m["SEX"] = {{"required", kTrue}, {"persistOnCopy", kTrue}, {"default", "1"}};
  m["DISDATE"] = {{"required", kTrue}, {"default", "20200410"}, {"persistOnCopy", kTrue}, {"date", kTrue}};
  m["MAINSPEF"] = {{"required", kTrue}, {"default", "300"}, {"persistOnCopy", kTrue}};
  m["TRETSPEF"] = {{"required", kTrue}, {"default", "300"}, {"persistOnCopy", kTrue}};
  m["FIRSTATT"] = {{"required", kTrue}, {"default", "1"}};
  m["ACC_CCUF"] = {{"required", kTrue}, {"default", "01"}};
  for (std::string_view day : {"BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D"}) {
    m[day] = {{"default", "1"}};
  }
  m["CC_Start_Date"] = {{"default", "20200401"}};
  m["CC_Discharge_Date"] = {{"default", "20200401"}};
  m["PCC_CCUF"] = {{"required", kTrue}, {"default", "04"}, {"persistOnCopy", kTrue}};
  m["PerWt"] = {{"required", kTrue}, {"default", "3.000"}, {"persistOnCopy", kTrue}};
  m["GestLen"] = {{"required", kTrue}, {"default", "40"}, {"persistOnCopy", kTrue}};
  m["Age_days"] = {{"required", kTrue}, {"default", "0"}, {"incrementOnCopy", "1"}};
  m["NCC_CCUF"] = {{"required", kTrue}, {"default", "13"}, {"persistOnCopy", kTrue}};
  m["CCDate"] = {{"required", kTrue}, {"default", "20200401"}, {"incrementOnCopy", "1"}, {"date", kTrue}};
  m["ADMISORC"] = {{"required", kTrue}, {"default", "19"}, {"persistOnCopy", kTrue}};
  m["ADMIMETH"] = {{"required", kTrue}, {"default", "11"}, {"persistOnCopy", kTrue}};
  m["DISMETH"] = {{"required", kTrue}, {"default", "1"}, {"persistOnCopy", kTrue}};
  m["DISDEST"] = {{"required", kTrue}, {"default", "19"}, {"persistOnCopy", kTrue}};
  m["CLASSPAT"] = {{"required", kTrue}, {"default", "1"}, {"persistOnCopy", kTrue}};
  m["NEOCARE"] = {{"default", "8"}, {"persistOnCopy", kTrue}};
  m["EpiDur"] = {{"required", kTrue}, {"default", "0"}, {"persistOnCopy", kTrue}};
  m["CRITICALCAREDAYS"] = {{"default", "0"}};
  m["REHABILITATIONDAYS"] = {{"default", "0"}};
  m["SPCDAYS"] = {{"default", "0"}};
  m["HBV"] = {{"default", "UNK"}};
  m["HCV"] = {{"default", "UNK"}};
  m["HIV"] = {{"default", "UNK"}};
  m["RenalMod"] = {{"required", kTrue}};
  m["RenalSite"] = {{"required", kTrue}};
  return m;
}

ModeDefinitionMap buildModes() {
  ModeDefinitionMap m;
  m["APC"]["Id"] = {{"required", kTrue}, {"persistOnCopy", kTrue}};
  m["APC"]["PROCODET"] = {{"required", kTrue}, {"default", "XXX"}, {"persistOnCopy", kTrue}};
  m["APC"]["Diagnosis"] = {{"required", kTrue}, {"requiredLimit", "1"}, {"uppercase", kTrue},
                           {"persistOnCopy", kTrue}, {"persistOnCopyLimit", "1"}};
  m["NRD"]["Age"] = {{"required", kTrue}};
  m["EM"]["Age"] = {{"required", kTrue}};
  m["PCC"]["Diagnosis"] = {{"uppercase", kTrue}};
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
