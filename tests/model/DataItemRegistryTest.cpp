#include "model/DataItemRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "model/ItemNames.h"

namespace marrowby {
namespace {

TEST(DataItemRegistryTest, KnowsExactlyTheTabledNamesAndKinds) {
  const char* arrays[] = {"UnbundledHRG", "Procedure", "ProcedureOld", "CCAC", "RenalBBV", "Treat", "Invest",
                          "ACCDays", "Diagnosis", "DiagnosisCC", "EpiDurArray", "SSC", "SpellSSC", "BP"};
  const char* scalars[] = {
      "HRG", "ALT_HRG", "GroupingMethodFlag", "DGVP", "Loopback1", "Loopback2", "Loopback3", "Id", "Age", "SEX",
      "RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "MAINSPEF", "TRETSPEF", "FIRSTATT", "AEPatGroup",
      "ACC_CCUF", "BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D", "CC_Start_Date",
      "CC_Discharge_Date", "Calc_CC_Days", "Flag", "PCC_CCUF", "PerWt", "PerWtBand", "GestLen", "Age_days",
      "NCC_CCUF", "CCDate", "DISDATE", "EpiCount", "ADMISORC", "ADMIMETH", "CLASSPAT", "CRITICALCAREDAYS",
      "DISDEST", "DISMETH", "EpiDur", "REHABILITATIONDAYS", "NEOCARE", "PBC", "SPCDAYS", "SpellReportFlag", "PDiag",
      "SDiag", "AgeType", "AdmiType", "AdmiTypeNE", "PSSCLASSPAT", "PSSAge", "PROCODET", "ReportingEpiDur",
      "Trimpoint", "ExcessBeddays", "SpellReportingEpiDur", "SpellTrimpoint", "SpellExcessBeddays", "EpiDurV",
      "EpiDurValue", "SpellEpiDurValue"};
  EXPECT_EQ(std::size(arrays), 14u);
  EXPECT_EQ(std::size(scalars), 73u);
  for (const char* name : arrays) EXPECT_EQ(DataItemRegistry::kindOf(name), DataItemKind::Array) << name;
  for (const char* name : scalars) EXPECT_EQ(DataItemRegistry::kindOf(name), DataItemKind::Scalar) << name;
  EXPECT_EQ(DataItemRegistry::size(), 87u);
}

// Every name has its own id, including names of equal length and names that differ only in the
// bytes between their first and last eight.
TEST(DataItemRegistryTest, EachNameHasTheIdWhoseNameItIs) {
  EXPECT_EQ(kItemCount, 87u);
  for (std::size_t id = 0; id < kItemCount; ++id) {
    const std::string_view name = DataItemRegistry::nameOf(static_cast<ItemId>(id));
    EXPECT_EQ(DataItemRegistry::idOf(std::string(name)), id) << name;
    std::string middle(name);
    if (middle.size() > 16) {
      middle[8] ^= 0x20;
      EXPECT_EQ(DataItemRegistry::idOf(middle), kNoItem) << middle;
    }
  }
}

// The working items follow the registered ones: each has its id and its name, but no kind, and
// the registry still counts 87 items.
TEST(DataItemRegistryTest, WorkingItemsHaveIdsButNoKind) {
  EXPECT_EQ(kKnownItemCount, kItemCount + 10);
  for (std::size_t id = kItemCount; id < kKnownItemCount; ++id) {
    const std::string_view name = DataItemRegistry::nameOf(static_cast<ItemId>(id));
    EXPECT_EQ(DataItemRegistry::idOf(std::string(name)), id) << name;
    EXPECT_EQ(DataItemRegistry::kindOf(name), DataItemKind::None) << name;
    EXPECT_EQ(DataItemRegistry::kindOf(static_cast<ItemId>(id)), DataItemKind::None) << name;
  }
  EXPECT_EQ(item::GateTriggerField.id, DataItemRegistry::idOf("GateTriggerField"));
  EXPECT_EQ(item::GateTriggerPos.name, "GateTriggerPos");
  EXPECT_EQ(DataItemRegistry::size(), 87u);
}

TEST(DataItemRegistryTest, OtherNamesAndOtherLetterCaseAreUnknown) {
  for (const char* name : {"PINV", "diagnosis", "AGE", "", "HRG ", "GateTriggerPos"}) {
    EXPECT_EQ(DataItemRegistry::kindOf(name), DataItemKind::None) << name;
  }
  EXPECT_EQ(static_cast<int>(DataItemKind::None), 0);
  using namespace std::string_view_literals;
  for (std::string_view name : {"PINV"sv, "diagnosis"sv, ""sv, "SpellReportingEpiDuR"sv,
                                "SpellReportingEpiDur\0"sv, "HRG\0"sv}) {
    EXPECT_EQ(DataItemRegistry::idOf(name), kNoItem) << name;
  }
  EXPECT_EQ(static_cast<int>(DataItemKind::Scalar), 1);
  EXPECT_EQ(static_cast<int>(DataItemKind::Array), 2);
}

}  // namespace
}  // namespace marrowby
