// The schema document, compared whole against documents written out by hand from the field tables.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "plugin/FakeMode.h"
#include "plugin/SchemaWriter.h"
#include "support/DemoData.h"
#include "support/ProcessorHarness.h"

namespace marrowby {
namespace {

using testing::FakeMode;

const std::string kHeader = R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[)";
const std::string kFooter = "]}}";
const std::string kIdOut = R"({"Name":"Id","Type":"string"},{"Name":"Errors","Type":"errorarray"})";
const std::string kIdIn = R"({"Name":"Id","Type":"string","required":"true"})";
const std::string kSpellIdIn = R"("InputSpellFields":[{"Name":"Id","Type":"string","persistOnCopy":"true"}],)";

// Each mode object as the host must see it, member for member.
const std::map<std::string, std::string> kExpectedModes = {
    {"APC",
     R"J({"Name":"APC","Description":"Admitted Patient Care (APC)","MaxEpisodes":87,"HideSpellOutput":false,)J"
     R"("InputSpellFields":[{"Name":"Id","Type":"string","required":"true","persistOnCopy":"true"}],)"
     R"("InputEpisodeFields":[)" + kIdIn +
         R"(,{"Name":"PROCODET","Type":"string","required":"true","default":"XXX","persistOnCopy":"true"})"
         R"(,{"Name":"Age","Type":"string","required":"true","persistOnCopy":"true","default":"25"})"
         R"(,{"Name":"SEX","Type":"string","required":"true","persistOnCopy":"true","default":"1"})"
         R"(,{"Name":"CLASSPAT","Type":"string","required":"true","default":"1","persistOnCopy":"true"})"
         R"(,{"Name":"ADMISORC","Type":"string","required":"true","default":"19","persistOnCopy":"true"})"
         R"(,{"Name":"ADMIMETH","Type":"string","required":"true","default":"11","persistOnCopy":"true"})"
         R"(,{"Name":"DISDEST","Type":"string","required":"true","default":"19","persistOnCopy":"true"})"
         R"(,{"Name":"DISMETH","Type":"string","required":"true","default":"1","persistOnCopy":"true"})"
         R"(,{"Name":"EpiDur","Type":"string","required":"true","default":"0","persistOnCopy":"true"})"
         R"(,{"Name":"MAINSPEF","Type":"string","required":"true","default":"300","persistOnCopy":"true"})"
         R"(,{"Name":"NEOCARE","Type":"string","default":"8","persistOnCopy":"true"})"
         R"(,{"Name":"TRETSPEF","Type":"string","required":"true","default":"300","persistOnCopy":"true"})"
         R"(,{"Name":"Diagnosis","Type":"stringarray","required":"true","requiredLimit":"1","uppercase":"true",)"
         R"("persistOnCopy":"true","persistOnCopyLimit":"1"})"
         R"(,{"Name":"Procedure","Type":"stringarray","uppercase":"true"})"
         R"(,{"Name":"CRITICALCAREDAYS","Type":"string","default":"0"})"
         R"(,{"Name":"REHABILITATIONDAYS","Type":"string","default":"0"})"
         R"(,{"Name":"SPCDAYS","Type":"string","default":"0"}],)"
         R"("OutputSpellFields":[)" + kIdOut +
         R"(,{"Name":"HRG","Type":"string"},{"Name":"GroupingMethodFlag","Type":"string"})"
         R"(,{"Name":"DGVP","Type":"string"},{"Name":"PDiag","Type":"string"},{"Name":"SDiag","Type":"string"})"
         R"(,{"Name":"EpiCount","Type":"string"},{"Name":"EpiDur","Type":"string"})"
         R"(,{"Name":"CRITICALCAREDAYS","Type":"string"},{"Name":"PBC","Type":"string"})"
         R"(,{"Name":"UnbundledHRG","Type":"stringarray"},{"Name":"SpellSSC","Type":"stringarray"})"
         R"(,{"Name":"BP","Type":"stringarray"}],)"
         R"("OutputEpisodeFields":[)" + kIdOut +
         R"(,{"Name":"HRG","Type":"string"},{"Name":"GroupingMethodFlag","Type":"string"})"
         R"(,{"Name":"DGVP","Type":"string"},{"Name":"PBC","Type":"string"},{"Name":"EpiDur","Type":"string"})"
         R"(,{"Name":"SpellReportFlag","Type":"string"},{"Name":"UnbundledHRG","Type":"stringarray"})"
         R"(,{"Name":"SSC","Type":"stringarray"}]})"},
    {"NAC",
     R"J({"Name":"NAC","Description":"Non-Admitted Consultations (NAC)","MaxEpisodes":1,"HideSpellOutput":true,)J" +
         kSpellIdIn + R"("InputEpisodeFields":[)" + kIdIn +
         R"(,{"Name":"Age","Type":"string","required":"true","persistOnCopy":"true","default":"25"})"
         R"(,{"Name":"SEX","Type":"string","required":"true","persistOnCopy":"true","default":"1"})"
         R"(,{"Name":"MAINSPEF","Type":"string","required":"true","default":"300","persistOnCopy":"true"})"
         R"(,{"Name":"TRETSPEF","Type":"string","required":"true","default":"300","persistOnCopy":"true"})"
         R"(,{"Name":"FIRSTATT","Type":"string","required":"true","default":"1"})"
         R"(,{"Name":"Procedure","Type":"stringarray","uppercase":"true"}],)"
         R"("OutputSpellFields":[)" + kIdOut + R"(],"OutputEpisodeFields":[)" + kIdOut +
         R"(,{"Name":"HRG","Type":"string"},{"Name":"GroupingMethodFlag","Type":"string"})"
         R"(,{"Name":"DGVP","Type":"string"},{"Name":"ALT_HRG","Type":"string"})"
         R"(,{"Name":"UnbundledHRG","Type":"stringarray"}]})"},
    {"EM",
     R"J({"Name":"EM","Description":"Emergency Medicine (EM)","MaxEpisodes":1,"HideSpellOutput":true,)J" + kSpellIdIn +
         R"("InputEpisodeFields":[)" + kIdIn +
         R"(,{"Name":"Age","Type":"string","required":"true"},{"Name":"AEPatGroup","Type":"string"})"
         R"(,{"Name":"Invest","Type":"stringarray"},{"Name":"Treat","Type":"stringarray"}],)"
         R"("OutputSpellFields":[)" + kIdOut + R"(],"OutputEpisodeFields":[)" + kIdOut +
         R"(,{"Name":"HRG","Type":"string"}]})"},
    {"ACC",
     R"J({"Name":"ACC","Description":"Adult Critical Care (ACC)","MaxEpisodes":1,"HideSpellOutput":true,)J" +
         kSpellIdIn + R"("InputEpisodeFields":[)" + kIdIn +
         R"(,{"Name":"ACC_CCUF","Type":"string","required":"true","default":"01"})"
         R"(,{"Name":"BCSD","Type":"string","default":"1"},{"Name":"ACSD","Type":"string","default":"1"})"
         R"(,{"Name":"BRSD","Type":"string","default":"1"},{"Name":"ARSD","Type":"string","default":"1"})"
         R"(,{"Name":"RSD","Type":"string","default":"1"},{"Name":"NSD","Type":"string","default":"1"})"
         R"(,{"Name":"DSD","Type":"string","default":"1"},{"Name":"LSD","Type":"string","default":"1"})"
         R"(,{"Name":"CCL2D","Type":"string","default":"1"},{"Name":"CCL3D","Type":"string","default":"1"})"
         R"(,{"Name":"CC_Start_Date","Type":"string","default":"20200401"})"
         R"(,{"Name":"CC_Discharge_Date","Type":"string","default":"20200401"}],)"
         R"("OutputSpellFields":[)" + kIdOut + R"(],"OutputEpisodeFields":[)" + kIdOut +
         R"(,{"Name":"HRG","Type":"string"},{"Name":"Calc_CC_Days","Type":"string"},{"Name":"Flag","Type":"string"}]})"},
    {"NCC",
     R"J({"Name":"NCC","Description":"Neonatal Critical Care (NCC)","MaxEpisodes":87,"HideSpellOutput":true,)J" +
         kSpellIdIn + R"("InputEpisodeFields":[)" + kIdIn +
         R"(,{"Name":"PROCODET","Type":"string","default":"XXX","persistOnCopy":"true"})"
         R"(,{"Name":"CCDate","Type":"string","required":"true","default":"20200401","incrementOnCopy":"1","date":"true"})"
         R"(,{"Name":"DISDATE","Type":"string","required":"true","default":"20200410","persistOnCopy":"true","date":"true"})"
         R"(,{"Name":"NCC_CCUF","Type":"string","required":"true","default":"13","persistOnCopy":"true"})"
         R"(,{"Name":"Age_days","Type":"string","required":"true","default":"0","incrementOnCopy":"1"})"
         R"(,{"Name":"DISMETH","Type":"string","required":"true","default":"1","persistOnCopy":"true"})"
         R"(,{"Name":"GestLen","Type":"string","required":"true","default":"40","persistOnCopy":"true"})"
         R"(,{"Name":"PerWt","Type":"string","required":"true","default":"3.000","persistOnCopy":"true"})"
         R"(,{"Name":"CCAC","Type":"stringarray"}],)"
         R"("OutputSpellFields":[)" + kIdOut + R"(],"OutputEpisodeFields":[)" + kIdOut +
         R"(,{"Name":"HRG","Type":"string"}]})"},
    {"PCC",
     R"J({"Name":"PCC","Description":"Paediatric Critical Care (PCC)","MaxEpisodes":87,"HideSpellOutput":true,)J" +
         kSpellIdIn + R"("InputEpisodeFields":[)" + kIdIn +
         R"(,{"Name":"PROCODET","Type":"string","default":"XXX","persistOnCopy":"true"})"
         R"(,{"Name":"CCDate","Type":"string","required":"true","default":"20200401","incrementOnCopy":"1","date":"true"})"
         R"(,{"Name":"DISDATE","Type":"string","required":"true","default":"20200410","persistOnCopy":"true","date":"true"})"
         R"(,{"Name":"DISMETH","Type":"string","required":"true","default":"1","persistOnCopy":"true"})"
         R"(,{"Name":"PCC_CCUF","Type":"string","required":"true","default":"04","persistOnCopy":"true"})"
         R"(,{"Name":"CCAC","Type":"stringarray"},{"Name":"Procedure","Type":"stringarray","uppercase":"true"})"
         R"(,{"Name":"Diagnosis","Type":"stringarray","uppercase":"true"}],)"
         R"("OutputSpellFields":[)" + kIdOut + R"(],"OutputEpisodeFields":[)" + kIdOut +
         R"(,{"Name":"HRG","Type":"string"}]})"},
    {"NRD",
     R"J({"Name":"NRD","Description":"National Renal Dataset (NRD)","MaxEpisodes":1,"HideSpellOutput":true,)J" +
         kSpellIdIn + R"("InputEpisodeFields":[)" + kIdIn +
         R"(,{"Name":"RenalMod","Type":"string","required":"true"},{"Name":"RenalSite","Type":"string","required":"true"})"
         R"(,{"Name":"RenalAccess","Type":"string"},{"Name":"HBV","Type":"string","default":"UNK"})"
         R"(,{"Name":"HCV","Type":"string","default":"UNK"},{"Name":"HIV","Type":"string","default":"UNK"})"
         R"(,{"Name":"Age","Type":"string","required":"true"}],)"
         R"("OutputSpellFields":[)" + kIdOut + R"(],"OutputEpisodeFields":[)" + kIdOut +
         R"(,{"Name":"HRG","Type":"string"}]})"},
};

const char* const kModeOrder[] = {"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"};

// The modes whose Prepare fills their field lists; a mode's owner adds its code once it does.
const std::set<std::string> kModesWithFieldLists = {"APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"};

// Tables with which the modes bind what they need; a mode fills its field lists only then. A mode's
// owner adds the rows its mode needs.
testing::TableRows schemaRows() {
  testing::TableRows rows;
  rows.lists = {"Approach,Y1,", "Site,Z1,", "ProcHier,A01,1", "NCCHier,01,1", "PCCHier,01,1",
                "DiagHier,A01,1", "PNCO,A01,", "MTPH,A01,1"};
  rows.rules = {"Always,True,,1,1,0,"};
  for (const char* section : {"Core1", "Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1",
                              "URadiot2", "Urehab", "URenal"}) {
    rows.triggers.push_back(std::string(section) + ",OPCS,A01,Always,AA01A,,Always,");
  }
  for (const char* sectionAndType : {"Core5,Default", "Core6,MAINSPEF", "USPC2,TRETSPEF",
                                     "EM,Combination", "EM,AEPatGroup", "Renal,RenalMod",
                                     "ACC1,ACC_CCUF", "NCC1,CCAC", "PCC1,CCAC", "PCC2,HRG6",
                                     "Core1,ICD", "Core3,HRG6", "Core4,ICD", "Core4,OPCS",
                                     "Core7,Default", "PBC1,ICD", "ABP1,HRG7", "USPC1,TRETSPEF",
                                     "USPC3,SPC"}) {
    rows.triggers.push_back(std::string(sectionAndType) + ",0,Always,AA01A,,Always,");
  }
  return rows;
}

std::string schemaOf(const ModeTable& modes) {
  std::vector<char> buffer(writeSchema(modes, nullptr, 0) + 1);
  size_t n = writeSchema(modes, buffer.data(), buffer.size());
  EXPECT_EQ(n, buffer.size());
  return std::string(buffer.data(), n - 1);
}

// Modes with the constants and field lists of the real ones, so the writer is checked whole
// whatever state the real modes are in.
struct TabledModes {
  TabledModes() {
    auto add = [this](const char* code, const char* description, int maxEpisodes, bool hide, FieldList input,
                      FieldList outputEpisode, FieldList outputSpell = {}) {
      auto& mode = modes.emplace_back(code);
      mode.description = description;
      mode.maxEpisodes = maxEpisodes;
      mode.hideSpellOutput = hide;
      mode.inputEpisode() = std::move(input);
      mode.outputEpisode() = std::move(outputEpisode);
      mode.outputSpell() = std::move(outputSpell);
    };
    modes.reserve(7);
    add("NRD", "National Renal Dataset (NRD)", 1, true,
        {"RenalMod", "RenalSite", "RenalAccess", "HBV", "HCV", "HIV", "Age"}, {"HRG"});
    add("APC", "Admitted Patient Care (APC)", 87, false,
        {"PROCODET", "Age", "SEX", "CLASSPAT", "ADMISORC", "ADMIMETH", "DISDEST", "DISMETH", "EpiDur", "MAINSPEF",
         "NEOCARE", "TRETSPEF", "Diagnosis", "Procedure", "CRITICALCAREDAYS", "REHABILITATIONDAYS", "SPCDAYS"},
        {"HRG", "GroupingMethodFlag", "DGVP", "PBC", "EpiDur", "SpellReportFlag", "UnbundledHRG", "SSC"},
        {"HRG", "GroupingMethodFlag", "DGVP", "PDiag", "SDiag", "EpiCount", "EpiDur", "CRITICALCAREDAYS", "PBC",
         "UnbundledHRG", "SpellSSC", "BP"});
    add("ACC", "Adult Critical Care (ACC)", 1, true,
        {"ACC_CCUF", "BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD", "CCL2D", "CCL3D", "CC_Start_Date",
         "CC_Discharge_Date"},
        {"HRG", "Calc_CC_Days", "Flag"});
    add("NCC", "Neonatal Critical Care (NCC)", 87, true,
        {"PROCODET", "CCDate", "DISDATE", "NCC_CCUF", "Age_days", "DISMETH", "GestLen", "PerWt", "CCAC"}, {"HRG"});
    add("PCC", "Paediatric Critical Care (PCC)", 87, true,
        {"PROCODET", "CCDate", "DISDATE", "DISMETH", "PCC_CCUF", "CCAC", "Procedure", "Diagnosis"}, {"HRG"});
    add("NAC", "Non-Admitted Consultations (NAC)", 1, true,
        {"Age", "SEX", "MAINSPEF", "TRETSPEF", "FIRSTATT", "Procedure"},
        {"HRG", "GroupingMethodFlag", "DGVP", "ALT_HRG", "UnbundledHRG"});
    add("EM", "Emergency Medicine (EM)", 1, true, {"Age", "AEPatGroup", "Invest", "Treat"}, {"HRG"});
    for (FakeMode& mode : modes) table.emplace(mode.Code(), &mode);
  }
  std::vector<FakeMode> modes;
  ModeTable table;
};

TEST(SchemaTest, DocumentOfTheTabledModesIsExact) {
  TabledModes tabled;
  std::string expected = kHeader;
  for (const char* code : kModeOrder) expected += (expected.back() == '[' ? "" : ",") + kExpectedModes.at(code);
  expected += kFooter;
  EXPECT_EQ(schemaOf(tabled.table), expected);
}

TEST(SchemaTest, InputEntriesCarryAttributesAndUnknownNamesHaveTypeDefault) {
  FakeMode mode("EM");
  mode.description = "d";
  mode.inputSpell() = {"Age"};
  mode.inputEpisode() = {"Id", "PINV"};
  mode.outputEpisode() = {"Age", "Diagnosis", "PINV"};
  ModeTable table{{"EM", &mode}};
  EXPECT_EQ(schemaOf(table),
            kHeader + R"J({"Name":"EM","Description":"d","MaxEpisodes":1,"HideSpellOutput":true,)J"
                      R"("InputSpellFields":[{"Name":"Id","Type":"string","persistOnCopy":"true"},)"
                      R"({"Name":"Age","Type":"string","required":"true"}],)"
                      R"("InputEpisodeFields":[)" + kIdIn +
                R"(,{"Name":"Id","Type":"string","persistOnCopy":"true"},{"Name":"PINV","Type":"default"}],)"
                R"("OutputSpellFields":[)" + kIdOut + R"(],"OutputEpisodeFields":[)" + kIdOut +
                R"(,{"Name":"Age","Type":"string"},{"Name":"Diagnosis","Type":"stringarray"},)"
                R"({"Name":"PINV","Type":"default"}]})" + kFooter);
}

TEST(SchemaTest, CutDocumentReportsItsFullLength) {
  TabledModes tabled;
  const std::string whole = schemaOf(tabled.table);
  std::vector<char> buffer(whole.size() + 1, '#');
  EXPECT_EQ(writeSchema(tabled.table, buffer.data(), 1), whole.size());
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], '#');
  EXPECT_EQ(writeSchema(tabled.table, buffer.data(), 100), whole.size());
  EXPECT_EQ(std::string(buffer.data(), 100), whole.substr(0, 99) + '\0');
  EXPECT_EQ(writeSchema(ModeTable{}, nullptr, 0), kHeader.size() + kFooter.size());
}

// Compact text of a JSON value.
std::string compact(const rapidjson::Value& value) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  value.Accept(writer);
  return text.GetString();
}

// The real modes after preparation over the demo tables: the header, the mode order and each
// object of each mode that fills its lists.
TEST(SchemaTest, PreparedModesDescribeThemselves) {
  testing::PreparedProcessor prepared(schemaRows());
  std::vector<char> buffer(1 << 16);
  size_t n = prepared.processor().GetSchema(buffer.data(), buffer.size());
  ASSERT_LT(n, buffer.size());
  const std::string schema(buffer.data(), n - 1);
  ASSERT_EQ(schema.substr(0, kHeader.size()), kHeader);

  rapidjson::Document document;
  document.Parse(schema.c_str());
  ASSERT_FALSE(document.HasParseError());
  const rapidjson::Value& modes = document["SpellEpisode"]["Modes"];
  ASSERT_EQ(modes.Size(), std::size(kModeOrder));
  for (rapidjson::SizeType i = 0; i < modes.Size(); ++i) {
    const std::string code = modes[i]["Name"].GetString();
    EXPECT_EQ(code, kModeOrder[i]);
    if (kModesWithFieldLists.count(code)) {
      EXPECT_EQ(compact(modes[i]), kExpectedModes.at(code)) << code;
    }
  }
}

}  // namespace
}  // namespace marrowby
