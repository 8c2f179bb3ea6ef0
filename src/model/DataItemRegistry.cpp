#include "model/DataItemRegistry.h"

#include <boost/unordered_map.hpp>
#include <functional>
#include <string_view>

namespace marrowby {
namespace {

const char* const kArrayItems[] = {
    "UnbundledHRG", "Procedure", "ProcedureOld", "CCAC",        "RenalBBV", "Treat",    "Invest",
    "ACCDays",      "Diagnosis", "DiagnosisCC",  "EpiDurArray", "SSC",      "SpellSSC", "BP",
};

const char* const kScalarItems[] = {
    "HRG",          "ALT_HRG",           "GroupingMethodFlag",  "DGVP",
    "Loopback1",    "Loopback2",         "Loopback3",           "Id",
    "Age",          "SEX",               "RenalMod",            "RenalSite",
    "RenalAccess",  "HBV",               "HCV",                 "HIV",
    "MAINSPEF",     "TRETSPEF",          "FIRSTATT",            "AEPatGroup",
    "ACC_CCUF",     "BCSD",              "ACSD",                "BRSD",
    "ARSD",         "RSD",               "NSD",                 "DSD",
    "LSD",          "CCL2D",             "CCL3D",               "CC_Start_Date",
    "CC_Discharge_Date", "Calc_CC_Days", "Flag",                "PCC_CCUF",
    "PerWt",        "PerWtBand",         "GestLen",             "Age_days",
    "NCC_CCUF",     "CCDate",            "DISDATE",             "EpiCount",
    "ADMISORC",     "ADMIMETH",          "CLASSPAT",            "CRITICALCAREDAYS",
    "DISDEST",      "DISMETH",           "EpiDur",              "REHABILITATIONDAYS",
    "NEOCARE",      "PBC",               "SPCDAYS",             "SpellReportFlag",
    "PDiag",        "SDiag",             "AgeType",             "AdmiType",
    "AdmiTypeNE",   "PSSCLASSPAT",       "PSSAge",              "PROCODET",
    "ReportingEpiDur", "Trimpoint",      "ExcessBeddays",       "SpellReportingEpiDur",
    "SpellTrimpoint", "SpellExcessBeddays", "EpiDurV",          "EpiDurValue",
    "SpellEpiDurValue",
};

// Keys view the static name texts above, so a lookup never allocates.
using Table = boost::unordered_map<std::string_view, DataItemKind, std::hash<std::string_view>>;

Table buildTable() {
  Table table;
  for (const char* name : kArrayItems) table.emplace(name, DataItemKind::Array);
  for (const char* name : kScalarItems) table.emplace(name, DataItemKind::Scalar);
  return table;
}

// Built during static initialisation of the library, before any export can run.
const Table& table() {
  static const Table instance = buildTable();
  return instance;
}
const Table& kInitialised = table();

}  // namespace

DataItemKind DataItemRegistry::kindOf(std::string_view name) {
  const Table& t = table();
  auto it = t.find(name);
  return it == t.end() ? DataItemKind::None : it->second;
}

std::size_t DataItemRegistry::size() { return table().size(); }

}  // namespace marrowby
