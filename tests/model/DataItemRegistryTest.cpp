#include "model/DataItemRegistry.h"

#include <gtest/gtest.h>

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

TEST(DataItemRegistryTest, OtherNamesAndOtherLetterCaseAreUnknown) {
  for (const char* name : {"PINV", "diagnosis", "AGE", "", "HRG ", "GateTriggerPos"}) {
    EXPECT_EQ(DataItemRegistry::kindOf(name), DataItemKind::None) << name;
  }
  EXPECT_EQ(static_cast<int>(DataItemKind::None), 0);
  EXPECT_EQ(static_cast<int>(DataItemKind::Scalar), 1);
  EXPECT_EQ(static_cast<int>(DataItemKind::Array), 2);
}

}  // namespace
}  // namespace marrowby
