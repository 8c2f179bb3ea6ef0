// The outpatient mode through IProcessor::Process: procedure-driven, "X62", default and attendance
// HRGs; unbundled HRGs with their day counts, section order, "UZ01Z" matches and code deletion;
// combined procedures; the alternative HRG; procedures restored after grouping; errors.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "support/ProcessorHarness.h"
#include "support/ResponseCase.h"

namespace marrowby {
namespace {

using testing::PreparedProcessor;
using testing::TableRows;

// A01 drives FE01A. X629 drives WH02Z only while the dominant procedure is not set aside, so it
// reaches the "X62" pick rather than "ProcHRG". MAINSPEF 200 has the default HRG WF00G; MAINSPEF
// 100 has the alternative AL100 and 300 the alternative UZ01Z. R01 fails in UChem1 and matches in
// UDrugs and URenal; C02 is a rehabilitation code that needs C01 and consumes it (C01 alone would
// give AS02Z). D01 with D02 combines to D01+D02. Q01 is a UZ05 dominant procedure, Q02 a UZ06
// unbundled one, Q03 an unbundled UZ01Z without error code. TRETSPEF 315 has the palliative care
// HRG SD01A, 999 the HRG UZ99.
TableRows nacRows() {
  TableRows rows;
  rows.validationLists = {"Age,40", "SEX,1", "MAINSPEF,100", "MAINSPEF,200", "MAINSPEF,300",
                          "TRETSPEF,100", "TRETSPEF,315", "TRETSPEF,999"};
  for (const char* code : {"1", "2", "3", "4"}) {
    rows.validationLists.push_back(std::string("FIRSTATT,") + code);
  }
  for (const char* code : {"A01", "C01", "C02", "D01", "D02", "Q01", "Q02", "Q03", "R01", "X621",
                           "X622", "X623", "X629", "Y1"}) {
    rows.validationLists.push_back(std::string("OPCS,") + code);
  }
  rows.lists = {"Approach,Y1,", "Site,Z1,",     "ProcHier,A01,5", "ProcHier,X629,7",
                "ProcHier,X621,3", "ProcHier,C01,2", "ProcHier,Q01,1", "X62L,X629,",
                "X62L,X621,", "Main200,200,",  "C01L,C01,",      "D02L,D02,",
                "NeverL,none,"};
  rows.rules = {"Always,True,,1,1,0,",
                "Never,DataItemInList,Age,1,1,0,NeverL",
                "HasX62,DataItemInList,Procedure,1,10,0,X62L",
                "IsMain200,DataItemInList,MAINSPEF,1,1,0,Main200",
                "WithC01,DataItemInList,Procedure,1,10,0,C01L",
                "WithD02,DataItemInList,Procedure,2,10,0,D02L"};
  rows.triggers = {"Core1,OPCS,A01,Always,FE01A,,Always,",
                   "Core1,OPCS,X629,HasX62,WH02Z,,Always,",
                   "Core1,OPCS,Q01,Always,UZ01Z,,Always,UZ05",
                   "Core5,Default,0,IsMain200,WF00G,,Always,",
                   "Core6,MAINSPEF,100,Always,AL100,,Always,",
                   "Core6,MAINSPEF,300,Always,UZ01Z,,Always,",
                   "Uassess,OPCS,C01,Always,AS02Z,,Always,",
                   "UChem1,OPCS,R01,Never,CH01Z,,Always,",
                   "UChem2,OPCS,D01+D02,Always,SB01Z,,Always,",
                   "UDrugs,OPCS,R01,Always,DR01Z,,Always,",
                   "URad,OPCS,none,Always,RD01Z,,Always,",
                   "URadiot1,OPCS,none,Always,RT01Z,,Always,",
                   "URadiot2,OPCS,none,Always,RT02Z,,Always,",
                   "Urehab,OPCS,C02,WithC01,VC01Z,,Always,",
                   "URenal,OPCS,R01,Always,LD01Z,,Always,",
                   "URenal,OPCS,Q02,Always,UZ01Z,,Always,UZ06",
                   "URenal,OPCS,Q03,Always,UZ01Z,,Always,",
                   "USPC2,TRETSPEF,315,Always,SD01A,,Always,",
                   "USPC2,TRETSPEF,999,Always,UZ99,,Always,"};
  rows.combinations = {"D01,WithD02,D01+D02"};
  return rows;
}

// One attendance: valid defaults, overridden or extended by raw JSON member values.
std::string attendance(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> members = {{"Age", R"("40")"},      {"SEX", R"("1")"},
                                                {"MAINSPEF", R"("100")"}, {"TRETSPEF", R"("100")"},
                                                {"FIRSTATT", R"("1")"}};
  for (const auto& [name, value] : changes) members[name] = value;
  std::string text = R"({"Id":"E")";
  for (const auto& [name, value] : members) {
    if (value != "absent") text += ",\"" + name + "\":" + value;
  }
  return text + "}";
}

std::string request(const std::string& episodes, const std::string& extraItems = "") {
  return testing::spellRequest("NAC", episodes, extraItems);
}

std::string response(bool success, const std::string& episode) {
  return std::string(R"({"Success":)") + (success ? "true" : "false") + R"(,"Episodes":[)" +
         episode + "]}";
}

struct NacCase {
  const char* name;
  std::map<std::string, std::string> changes;
  const char* extraItems;
  bool spellSuccess;
  const char* episode;  // the episode's response object
};

void PrintTo(const NacCase& c, std::ostream* os) { *os << c.name; }

class NacGrouping : public ::testing::TestWithParam<NacCase> {};

TEST_P(NacGrouping, GivesTheExpectedResponse) {
  static PreparedProcessor processor(nacRows());
  const NacCase& c = GetParam();
  EXPECT_EQ(processor.process(request(attendance(c.changes), c.extraItems)),
            response(c.spellSuccess, c.episode));
}

const NacCase kNacCases[] = {
    // Attendance HRGs: "FIRSTATT" and an "X622"/"X623" procedure.
    {"FirstAttendance1", {}, "", true,
     R"({"Id":"E","Success":true,"HRG":"WF01B","GroupingMethodFlag":"O","ALT_HRG":"AL100"})"},
    {"FirstAttendance1WithX622", {{"Procedure", R"(["X622"])"}}, "", true,
     R"({"Id":"E","Success":true,"HRG":"WF02B","GroupingMethodFlag":"O","ALT_HRG":"AL100"})"},
    {"FirstAttendance2", {{"FIRSTATT", R"("2")"}}, "", true,
     R"({"Id":"E","Success":true,"HRG":"WF01A","GroupingMethodFlag":"O","ALT_HRG":"AL100"})"},
    {"FirstAttendance2WithX623", {{"FIRSTATT", R"("2")"}, {"Procedure", R"(["X623"])"}}, "", true,
     R"({"Id":"E","Success":true,"HRG":"WF02A","GroupingMethodFlag":"O","ALT_HRG":"AL100"})"},
    {"FirstAttendance3", {{"FIRSTATT", R"("3")"}}, "", true,
     R"({"Id":"E","Success":true,"HRG":"WF01D","GroupingMethodFlag":"O","ALT_HRG":"AL100"})"},
    {"FirstAttendance3WithX623", {{"FIRSTATT", R"("3")"}, {"Procedure", R"(["X623"])"}}, "", true,
     R"({"Id":"E","Success":true,"HRG":"WF02D","GroupingMethodFlag":"O","ALT_HRG":"AL100"})"},
    {"FirstAttendance4", {{"FIRSTATT", R"("4")"}}, "", true,
     R"({"Id":"E","Success":true,"HRG":"WF01C","GroupingMethodFlag":"O","ALT_HRG":"AL100"})"},
    {"FirstAttendance4WithX622", {{"FIRSTATT", R"("4")"}, {"Procedure", R"(["X622"])"}}, "", true,
     R"({"Id":"E","Success":true,"HRG":"WF02C","GroupingMethodFlag":"O","ALT_HRG":"AL100"})"},
    // Procedure-driven, "X62" and default HRGs; the alternative HRG.
    {"ProcedureDrivenHrg", {{"Procedure", R"(["A01"])"}}, "", true,
     R"({"Id":"E","Success":true,"HRG":"FE01A","GroupingMethodFlag":"P","DGVP":"A01",)"
     R"("ALT_HRG":"AL100"})"},
    {"LowerCaseProcedureIsUpperCased", {{"Procedure", R"(["a01"])"}}, R"(["ProcedureOld"])", true,
     R"({"Id":"E","Success":true,"HRG":"FE01A","GroupingMethodFlag":"P","DGVP":"A01",)"
     R"("ALT_HRG":"AL100","ProcedureOld":["A01"]})"},
    {"X62ProcedureHrg", {{"Procedure", R"(["X629"])"}}, "", true,
     R"({"Id":"E","Success":true,"HRG":"WH02Z","GroupingMethodFlag":"P","DGVP":"X629",)"
     R"("ALT_HRG":"AL100"})"},
    {"DefaultHrg", {{"MAINSPEF", R"("200")"}}, "", true,
     R"({"Id":"E","Success":true,"HRG":"WF00G","GroupingMethodFlag":"G","ALT_HRG":""})"},
    {"AlternativeUZ01ZIsLeftEmpty", {{"MAINSPEF", R"("300")"}}, "", true,
     R"({"Id":"E","Success":true,"HRG":"WF01B","GroupingMethodFlag":"O","ALT_HRG":""})"},
    // Unbundled HRGs.
    {"RehabilitationDaysCountTheHrgAndItsRuleCodeIsConsumed",
     {{"Procedure", R"(["C02","C01"])"}, {"REHABILITATIONDAYS", R"("5")"}}, R"(["Procedure"])",
     true,
     R"({"Id":"E","Success":true,"HRG":"WF01B","GroupingMethodFlag":"O","ALT_HRG":"AL100",)"
     R"("UnbundledHRG":["VC01Z*5"],"Procedure":["C02","C01"]})"},
    {"RehabilitationDaysZero", {{"Procedure", R"(["C02","C01"])"}, {"REHABILITATIONDAYS", R"("0")"}},
     "", true,
     R"({"Id":"E","Success":true,"HRG":"WF01B","GroupingMethodFlag":"O","ALT_HRG":"AL100",)"
     R"("UnbundledHRG":["VC01Z*1"]})"},
    {"RehabilitationDaysEmpty", {{"Procedure", R"(["C02","C01"])"}, {"REHABILITATIONDAYS", R"("")"}},
     "", true,
     R"({"Id":"E","Success":true,"HRG":"WF01B","GroupingMethodFlag":"O","ALT_HRG":"AL100",)"
     R"("UnbundledHRG":["VC01Z*1"]})"},
    {"RehabilitationDaysAbsentAndPalliativeCareDays",
     {{"Procedure", R"(["C02","C01"])"}, {"TRETSPEF", R"("315")"}, {"SPCDAYS", R"("4")"}}, "",
     true,
     R"({"Id":"E","Success":true,"HRG":"WF01B","GroupingMethodFlag":"O","ALT_HRG":"AL100",)"
     R"("UnbundledHRG":["VC01Z*1","SD01A*4"]})"},
    {"PalliativeCareWithoutDaysCountsOne", {{"TRETSPEF", R"("315")"}}, "", true,
     R"({"Id":"E","Success":true,"HRG":"WF01B","GroupingMethodFlag":"O","ALT_HRG":"AL100",)"
     R"("UnbundledHRG":["SD01A*1"]})"},
    {"PalliativeCareUZ99AddsNothing", {{"TRETSPEF", R"("999")"}, {"SPCDAYS", R"("4")"}}, "", true,
     R"({"Id":"E","Success":true,"HRG":"WF01B","GroupingMethodFlag":"O","ALT_HRG":"AL100"})"},
    {"EarliestMatchingSectionHandlesTheCode", {{"Procedure", R"(["R01","Y1","R01","A01"])"}},
     R"(["Procedure"])", true,
     R"({"Id":"E","Success":true,"HRG":"FE01A","GroupingMethodFlag":"P","DGVP":"A01",)"
     R"("ALT_HRG":"AL100","UnbundledHRG":["DR01Z","DR01Z"],"Procedure":["R01","Y1","R01","A01"]})"},
    {"CombinedProcedureIsUnbundledAndKept", {{"Procedure", R"(["D01","D02"])"}},
     R"(["Procedure","ProcedureOld"])", true,
     R"({"Id":"E","Success":true,"HRG":"WF01B","GroupingMethodFlag":"O","ALT_HRG":"AL100",)"
     R"("UnbundledHRG":["SB01Z"],"Procedure":["D01","D02","D01+D02"],)"
     R"("ProcedureOld":["D01","D02","D01+D02"]})"},
    // Errors.
    {"UnbundledUZ06", {{"Procedure", R"(["Q02"])"}}, "", false,
     R"({"Id":"E","Success":false,"Errors":[{"Field":"Procedure",)"
     R"("Message":"UZ06 - Poorly coded procedure for Casemix grouping purposes","Value":"Q02",)"
     R"("Index":"0"}],"HRG":"UZ01Z","GroupingMethodFlag":"U","ALT_HRG":"","UnbundledHRG":["UZ01Z"]})"},
    {"UnbundledUZ01ZWithoutErrorFailsOnlyTheSpell", {{"Procedure", R"(["A01","Q03"])"}}, "", false,
     R"({"Id":"E","Success":true,"HRG":"UZ01Z","GroupingMethodFlag":"U","DGVP":"A01",)"
     R"("ALT_HRG":"","UnbundledHRG":["UZ01Z"]})"},
    {"DominantProcedureUZ05", {{"Procedure", R"(["Y1","Q01"])"}}, "", false,
     R"({"Id":"E","Success":false,"Errors":[{"Field":"Procedure",)"
     R"("Message":"UZ05 - Invalid procedure for Casemix grouping purposes","Value":"Q01",)"
     R"("Index":"1"}],"HRG":"UZ01Z","GroupingMethodFlag":"U","DGVP":"Q01","ALT_HRG":""})"},
    {"ValidationErrors", {{"Age", "absent"}, {"Procedure", R"(["A01","zz9"])"}}, "", false,
     R"({"Id":"E","Success":false,"Errors":[)"
     R"({"Field":"Age","Message":"is blank","Value":"","Index":""},)"
     R"({"Field":"Procedure","Message":"is invalid","Value":"ZZ9","Index":"1"}],)"
     R"("HRG":"UZ01Z","GroupingMethodFlag":"U","DGVP":"A01","ALT_HRG":""})"},
};

INSTANTIATE_TEST_SUITE_P(Outpatient, NacGrouping, ::testing::ValuesIn(kNacCases),
                         testing::CaseName());

TEST(Outpatient, SpellWithoutEpisodesIsUnsuccessful) {
  PreparedProcessor processor(nacRows());
  EXPECT_EQ(processor.process(request("")), R"({"Success":false,"Episodes":[]})");
}

TEST(Outpatient, ModeWhosePreparationStoppedRefusesRequests) {
  TableRows rows = nacRows();
  rows.triggers.erase(rows.triggers.begin() + 14, rows.triggers.begin() + 17);  // no URenal
  PreparedProcessor processor(rows);
  EXPECT_FALSE(processor.prepared());
  EXPECT_EQ(processor.process(request(attendance({}))),
            R"({"Success":false,"Errors":[)"
            R"({"Field":"PLUGIN","Message":"NAC Processor has not been initalised","Value":"",)"
            R"("Index":"","Section":"episode"},)"
            R"({"Field":"PLUGIN","Message":"Internal grouping processor error","Value":"",)"
            R"("Index":"","Section":"episode"}],"Episodes":[{"Id":"E","Success":false}]})");
}

}  // namespace
}  // namespace marrowby
