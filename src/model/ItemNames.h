#pragma once
// Names of data items, in one place so that a misspelt item is a compile error rather than a
// silent miss. Registered items first (their kind comes from DataItemRegistry), then the
// unregistered working items that several subsystems share. Mode-private working items live
// beside their mode.

#include <string_view>

namespace marrowby::item {

// Registered, kind Array.
inline constexpr std::string_view UnbundledHRG{"UnbundledHRG"};
inline constexpr std::string_view Procedure{"Procedure"};
inline constexpr std::string_view ProcedureOld{"ProcedureOld"};
inline constexpr std::string_view CCAC{"CCAC"};
inline constexpr std::string_view RenalBBV{"RenalBBV"};
inline constexpr std::string_view Treat{"Treat"};
inline constexpr std::string_view Invest{"Invest"};
inline constexpr std::string_view ACCDays{"ACCDays"};
inline constexpr std::string_view Diagnosis{"Diagnosis"};
inline constexpr std::string_view DiagnosisCC{"DiagnosisCC"};
inline constexpr std::string_view EpiDurArray{"EpiDurArray"};
inline constexpr std::string_view SSC{"SSC"};
inline constexpr std::string_view SpellSSC{"SpellSSC"};
inline constexpr std::string_view BP{"BP"};

// Registered, kind Scalar.
inline constexpr std::string_view HRG{"HRG"};
inline constexpr std::string_view ALT_HRG{"ALT_HRG"};
inline constexpr std::string_view GroupingMethodFlag{"GroupingMethodFlag"};
inline constexpr std::string_view DGVP{"DGVP"};
inline constexpr std::string_view Loopback1{"Loopback1"};
inline constexpr std::string_view Loopback2{"Loopback2"};
inline constexpr std::string_view Loopback3{"Loopback3"};
inline constexpr std::string_view Id{"Id"};
inline constexpr std::string_view Age{"Age"};
inline constexpr std::string_view SEX{"SEX"};
inline constexpr std::string_view RenalMod{"RenalMod"};
inline constexpr std::string_view RenalSite{"RenalSite"};
inline constexpr std::string_view RenalAccess{"RenalAccess"};
inline constexpr std::string_view HBV{"HBV"};
inline constexpr std::string_view HCV{"HCV"};
inline constexpr std::string_view HIV{"HIV"};
inline constexpr std::string_view MAINSPEF{"MAINSPEF"};
inline constexpr std::string_view TRETSPEF{"TRETSPEF"};
inline constexpr std::string_view FIRSTATT{"FIRSTATT"};
inline constexpr std::string_view AEPatGroup{"AEPatGroup"};
inline constexpr std::string_view ACC_CCUF{"ACC_CCUF"};
inline constexpr std::string_view BCSD{"BCSD"};
inline constexpr std::string_view ACSD{"ACSD"};
inline constexpr std::string_view BRSD{"BRSD"};
inline constexpr std::string_view ARSD{"ARSD"};
inline constexpr std::string_view RSD{"RSD"};
inline constexpr std::string_view NSD{"NSD"};
inline constexpr std::string_view DSD{"DSD"};
inline constexpr std::string_view LSD{"LSD"};
inline constexpr std::string_view CCL2D{"CCL2D"};
inline constexpr std::string_view CCL3D{"CCL3D"};
inline constexpr std::string_view CC_Start_Date{"CC_Start_Date"};
inline constexpr std::string_view CC_Discharge_Date{"CC_Discharge_Date"};
inline constexpr std::string_view Calc_CC_Days{"Calc_CC_Days"};
inline constexpr std::string_view Flag{"Flag"};
inline constexpr std::string_view PCC_CCUF{"PCC_CCUF"};
inline constexpr std::string_view PerWt{"PerWt"};
inline constexpr std::string_view PerWtBand{"PerWtBand"};
inline constexpr std::string_view GestLen{"GestLen"};
inline constexpr std::string_view Age_days{"Age_days"};
inline constexpr std::string_view NCC_CCUF{"NCC_CCUF"};
inline constexpr std::string_view CCDate{"CCDate"};
inline constexpr std::string_view DISDATE{"DISDATE"};
inline constexpr std::string_view EpiCount{"EpiCount"};
inline constexpr std::string_view ADMISORC{"ADMISORC"};
inline constexpr std::string_view ADMIMETH{"ADMIMETH"};
inline constexpr std::string_view CLASSPAT{"CLASSPAT"};
inline constexpr std::string_view CRITICALCAREDAYS{"CRITICALCAREDAYS"};
inline constexpr std::string_view DISDEST{"DISDEST"};
inline constexpr std::string_view DISMETH{"DISMETH"};
inline constexpr std::string_view EpiDur{"EpiDur"};
inline constexpr std::string_view REHABILITATIONDAYS{"REHABILITATIONDAYS"};
inline constexpr std::string_view NEOCARE{"NEOCARE"};
inline constexpr std::string_view PBC{"PBC"};
inline constexpr std::string_view SPCDAYS{"SPCDAYS"};
inline constexpr std::string_view SpellReportFlag{"SpellReportFlag"};
inline constexpr std::string_view PDiag{"PDiag"};
inline constexpr std::string_view SDiag{"SDiag"};
inline constexpr std::string_view AgeType{"AgeType"};
inline constexpr std::string_view AdmiType{"AdmiType"};
inline constexpr std::string_view AdmiTypeNE{"AdmiTypeNE"};
inline constexpr std::string_view PSSCLASSPAT{"PSSCLASSPAT"};
inline constexpr std::string_view PSSAge{"PSSAge"};
inline constexpr std::string_view PROCODET{"PROCODET"};
inline constexpr std::string_view ReportingEpiDur{"ReportingEpiDur"};
inline constexpr std::string_view Trimpoint{"Trimpoint"};
inline constexpr std::string_view ExcessBeddays{"ExcessBeddays"};
inline constexpr std::string_view SpellReportingEpiDur{"SpellReportingEpiDur"};
inline constexpr std::string_view SpellTrimpoint{"SpellTrimpoint"};
inline constexpr std::string_view SpellExcessBeddays{"SpellExcessBeddays"};
inline constexpr std::string_view EpiDurV{"EpiDurV"};
inline constexpr std::string_view EpiDurValue{"EpiDurValue"};
inline constexpr std::string_view SpellEpiDurValue{"SpellEpiDurValue"};

// Unregistered gate values written before a trigger lookup and read by rule conditions.
inline constexpr std::string_view GateTriggerField{"GateTriggerField"};
inline constexpr std::string_view GateTriggerPos{"GateTriggerPos"};

}  // namespace marrowby::item
