// The renal mode through IProcessor::Process: the modality lookup, the virus markers passed to the
// rules in the order HCV, HBV, HIV after upper-casing, the "UZ14" error, validation failures, and
// the mode's refusal when it was never prepared.
#include <gtest/gtest.h>

#include <string>

#include "support/ProcessorHarness.h"
#include "support/ResponseCase.h"

namespace marrowby {
namespace {

using testing::PreparedProcessor;
using testing::TableRows;

// "HD" groups to LE01B when the first marker (HCV) is positive, else LE01A; "PD" to LE02B when the
// third marker (HIV) is positive, else LE02A. "BAD" is the UZ14 modality; "UX" gives a U-code
// with another error code.
TableRows renalRows() {
  TableRows rows;
  rows.validationLists = {"Age,45",       "RenalMod,HD",   "RenalMod,PD",   "RenalMod,BAD",
                          "RenalMod,UX",  "RenalSite,S1",  "RenalAccess,AV", "RenalBBV,POS",
                          "RenalBBV,NEG", "RenalBBV,UNK"};
  rows.lists = {"Approach,Y1,", "Site,Z1,", "Positive,POS,"};
  rows.rules = {"Always,True,,1,1,0,",
                "FirstPositive,DataItemInList,RenalBBV,1,1,0,Positive",
                "ThirdPositive,DataItemInList,RenalBBV,3,3,0,Positive"};
  rows.triggers = {"Renal,RenalMod,HD,FirstPositive,LE01B,,Always,",
                   "Renal,RenalMod,HD,Always,LE01A,,Always,",
                   "Renal,RenalMod,PD,ThirdPositive,LE02B,,Always,",
                   "Renal,RenalMod,PD,Always,LE02A,,Always,",
                   "Renal,RenalMod,BAD,Always,UZ14Z,,Always,UZ14",
                   "Renal,RenalMod,UX,Always,UZ99Z,,Always,UZ99"};
  return rows;
}

std::string request(const std::string& episodes, const std::string& extraItems = "") {
  return testing::spellRequest("NRD", episodes, extraItems);
}

using RenalCase = testing::ResponseCase;

class RenalGrouping : public ::testing::TestWithParam<RenalCase> {};

TEST_P(RenalGrouping, GivesTheExpectedResponse) {
  static PreparedProcessor processor(renalRows());
  EXPECT_EQ(processor.process(request(GetParam().episodes)), GetParam().response);
}

const RenalCase kRenalCases[] = {
    {"PlainModality",
     R"({"Id":"E1","RenalMod":"HD","RenalSite":"S1","Age":"45"})",
     R"({"Success":true,"Episodes":[{"Id":"E1","Success":true,"HRG":"LE01A"}]})"},
    {"LowerCaseHcvIsUpperCasedForTheRules",
     R"({"Id":"E1","RenalMod":"HD","RenalSite":"S1","Age":"45","HCV":"pos"})",
     R"({"Success":true,"Episodes":[{"Id":"E1","Success":true,"HRG":"LE01B"}]})"},
    {"HivIsTheThirdMarker",
     R"({"Id":"E1","RenalMod":"PD","RenalSite":"S1","Age":"45","HIV":"POS","HCV":"NEG"})",
     R"({"Success":true,"Episodes":[{"Id":"E1","Success":true,"HRG":"LE02B"}]})"},
    {"HbvIsTheSecondMarker",
     R"({"Id":"E1","RenalMod":"PD","RenalSite":"S1","Age":"45","HBV":"POS"})",
     R"({"Success":true,"Episodes":[{"Id":"E1","Success":true,"HRG":"LE02A"}]})"},
    {"Uz14ModalityIsAnError",
     R"({"Id":"E1","RenalMod":"BAD","RenalSite":"S1","Age":"45"})",
     R"({"Success":false,"Episodes":[{"Id":"E1","Success":false,"Errors":[)"
     R"({"Field":"RenalMod","Message":"UZ14 - Renal (NRD) Error","Value":"BAD","Index":""}],)"
     R"("HRG":"UZ01Z"}]})"},
    {"OtherUCodeWritesNothing",
     R"({"Id":"E1","RenalMod":"UX","RenalSite":"S1","Age":"45"})",
     R"({"Success":true,"Episodes":[{"Id":"E1","Success":true}]})"},
    {"UnknownModalityIsRefusedByTheValidator",
     R"({"Id":"E1","RenalMod":"XX","RenalSite":"S1","Age":"45"})",
     R"({"Success":false,"Episodes":[{"Id":"E1","Success":false,"Errors":[)"
     R"({"Field":"RenalMod","Message":"is invalid","Value":"XX","Index":""}],"HRG":"UZ01Z"}]})"},
    {"MissingSiteAndAgeAreBlank",
     R"({"Id":"E1","RenalMod":"HD","RenalSite":""})",
     R"({"Success":false,"Episodes":[{"Id":"E1","Success":false,"Errors":[)"
     R"({"Field":"Age","Message":"is blank","Value":"","Index":""},)"
     R"({"Field":"RenalSite","Message":"is blank","Value":"","Index":""}],"HRG":"UZ01Z"}]})"},
    {"InvalidMarkerIsReportedUpperCased",
     R"({"Id":"E1","RenalMod":"HD","RenalSite":"S1","Age":"45","HBV":"maybe","RenalAccess":"XX"})",
     R"({"Success":false,"Episodes":[{"Id":"E1","Success":false,"Errors":[)"
     R"({"Field":"RenalAccess","Message":"is invalid","Value":"XX","Index":""},)"
     R"({"Field":"HBV","Message":"is invalid","Value":"MAYBE","Index":""}],"HRG":"UZ01Z"}]})"},
};

INSTANTIATE_TEST_SUITE_P(Renal, RenalGrouping, ::testing::ValuesIn(kRenalCases),
                         testing::CaseName());

TEST(Renal, MissingMarkersReachTheRulesAsThreeEmptyTexts) {
  PreparedProcessor processor(renalRows());
  EXPECT_EQ(processor.process(request(R"({"Id":"E1","RenalMod":"HD","RenalSite":"S1","Age":"45"})",
                                      R"(["RenalBBV","RenalAccess","HCV"])")),
            R"({"Success":true,"Episodes":[{"Id":"E1","Success":true,"HRG":"LE01A",)"
            R"("RenalBBV":["","",""],"RenalAccess":"","HCV":""}]})");
}

TEST(Renal, OneFailingEpisodeFailsTheSpell) {
  PreparedProcessor processor(renalRows());
  EXPECT_EQ(processor.process(request(R"({"Id":"E1","RenalMod":"HD","RenalSite":"S1","Age":"45"},)"
                                      R"({"Id":"E2","RenalMod":"BAD","RenalSite":"S1","Age":"45"})")),
            R"({"Success":false,"Episodes":[{"Id":"E1","Success":true,"HRG":"LE01A"},)"
            R"({"Id":"E2","Success":false,"Errors":[{"Field":"RenalMod",)"
            R"("Message":"UZ14 - Renal (NRD) Error","Value":"BAD","Index":""}],"HRG":"UZ01Z"}]})");
}

TEST(Renal, SpellWithoutEpisodesIsUnsuccessful) {
  PreparedProcessor processor(renalRows());
  EXPECT_EQ(processor.process(request("")), R"({"Success":false,"Episodes":[]})");
}

TEST(Renal, UnpreparedModeRefusesTheRequest) {
  TableRows rows = renalRows();
  rows.triggers = {"Other,RenalMod,HD,Always,LE01A,,Always,"};
  PreparedProcessor processor(rows);
  EXPECT_EQ(processor.process(request(R"({"Id":"E1","RenalMod":"HD","RenalSite":"S1","Age":"45"})")),
            R"({"Success":false,"Errors":[)"
            R"({"Field":"PLUGIN","Message":"Renal Processor has not been initalised","Value":"",)"
            R"("Index":"","Section":"episode"},)"
            R"({"Field":"PLUGIN","Message":"Internal grouping processor error","Value":"",)"
            R"("Index":"","Section":"episode"}],"Episodes":[{"Id":"E1","Success":false}]})");
}

}  // namespace
}  // namespace marrowby
