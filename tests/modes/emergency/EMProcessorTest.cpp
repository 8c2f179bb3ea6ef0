// The emergency medicine mode through IProcessor::Process: pairings of investigations and
// treatments with the "24"/"99" fill-ins, the byte-wise lowest HRG, an HRG already in the request,
// the patient-group replacement, "UZ01Z" for no match or any error, and an unprepared mode.
#include <gtest/gtest.h>

#include <string>

#include "support/ProcessorHarness.h"
#include "support/ResponseCase.h"

namespace marrowby {
namespace {

using testing::PreparedProcessor;
using testing::TableRows;

TableRows emRows() {
  TableRows rows;
  rows.validationLists = {"Invest,01", "Invest,02", "Invest,03", "Invest,24",
                          "Treat,01",  "Treat,02",  "Treat,99",  "Age,30",
                          "AEPatGroup,10", "AEPatGroup,20", "AEPatGroup,30"};
  rows.lists = {"Approach,Y1,", "Site,Z1,"};
  rows.rules = {"Always,True,,1,1,0,"};
  rows.triggers = {"EM,Combination,I 01+T 99,Always,VB09Z,,Always,",
                   "EM,Combination,I 24+T 02,Always,VB08Z,,Always,",
                   "EM,Combination,I 01+T 01,Always,VB05Z,,Always,",
                   "EM,Combination,I 01+T 02,Always,VB03Z,,Always,",
                   "EM,AEPatGroup,20,Always,VB99Z,,Always,",
                   "EM,AEPatGroup,30,Always,UZ01Z,,Always,"};
  return rows;
}

std::string request(const std::string& episodes) {
  return testing::spellRequest("EM", episodes, R"(["Invest","Treat"])");
}

using EmCase = testing::ResponseCase;

class EmGrouping : public ::testing::TestWithParam<EmCase> {};

TEST_P(EmGrouping, GivesTheExpectedResponse) {
  static PreparedProcessor processor(emRows());
  EXPECT_EQ(processor.process(request(GetParam().episodes)), GetParam().response);
}

const EmCase kEmCases[] = {
    {"InvestigationOnlyPairsWithTreatment99",
     R"({"Id":"A","Age":"30","Invest":["01"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"VB09Z",)"
     R"("Invest":["01"],"Treat":["99"]}]})"},
    {"TreatmentOnlyPairsWithInvestigation24",
     R"({"Id":"A","Age":"30","Treat":["02"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"VB08Z",)"
     R"("Invest":["24"],"Treat":["02"]}]})"},
    {"NeitherListGivesTwoBlankErrors",
     R"({"Id":"A","Age":"30"})",
     R"({"Success":false,"Episodes":[{"Id":"A","Success":false,"Errors":[)"
     R"({"Field":"Invest","Message":"is blank","Value":"","Index":"0"},)"
     R"({"Field":"Treat","Message":"is blank","Value":"","Index":"0"}],)"
     R"("HRG":"UZ01Z","Invest":[],"Treat":[]}]})"},
    {"LaterLowerPairingWins",
     R"({"Id":"A","Age":"30","Invest":["01"],"Treat":["01","02"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"VB03Z",)"
     R"("Invest":["01"],"Treat":["01","02"]}]})"},
    {"EarlierLowerPairingStays",
     R"({"Id":"A","Age":"30","Invest":["01","03"],"Treat":["02","01"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"VB03Z",)"
     R"("Invest":["01","03"],"Treat":["02","01"]}]})"},
    {"RequestHrgStaysWhenItSortsLower",
     R"({"Id":"A","Age":"30","Invest":["01"],"Treat":["01"],"HRG":"VB04Z"})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"VB04Z",)"
     R"("Invest":["01"],"Treat":["01"]}]})"},
    {"RequestHrgIsReplacedByALowerOne",
     R"({"Id":"A","Age":"30","Invest":["01"],"Treat":["02"],"HRG":"VB04Z"})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"VB03Z",)"
     R"("Invest":["01"],"Treat":["02"]}]})"},
    {"PatientGroupReplacesTheCombinationHrg",
     R"({"Id":"A","Age":"30","AEPatGroup":"20","Invest":["01"],"Treat":["01"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"VB99Z",)"
     R"("Invest":["01"],"Treat":["01"]}]})"},
    {"PatientGroupNeverReplacesByUZ01Z",
     R"({"Id":"A","Age":"30","AEPatGroup":"30","Invest":["01"],"Treat":["01"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"VB05Z",)"
     R"("Invest":["01"],"Treat":["01"]}]})"},
    {"PatientGroupAppliesToARequestHrg",
     R"({"Id":"A","Age":"30","AEPatGroup":"20","Invest":["03"],"Treat":["01"],"HRG":"VB01Z"})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"VB99Z",)"
     R"("Invest":["03"],"Treat":["01"]}]})"},
    {"NoMatchingPairingIsUZ01ZWithoutAnError",
     R"({"Id":"A","Age":"30","AEPatGroup":"20","Invest":["03"],"Treat":["01"]})",
     R"({"Success":false,"Episodes":[{"Id":"A","Success":false,"HRG":"UZ01Z",)"
     R"("Invest":["03"],"Treat":["01"]}]})"},
    {"InvalidCodeAndMissingAgeAreErrors",
     R"({"Id":"A","Invest":["01","05"],"Treat":["01"],"HRG":"VB01Z"})",
     R"({"Success":false,"Episodes":[{"Id":"A","Success":false,"Errors":[)"
     R"({"Field":"Invest","Message":"is invalid","Value":"05","Index":"1"},)"
     R"({"Field":"Age","Message":"is blank","Value":"","Index":""}],)"
     R"("HRG":"UZ01Z","Invest":["01","05"],"Treat":["01"]}]})"},
};

INSTANTIATE_TEST_SUITE_P(Emergency, EmGrouping, ::testing::ValuesIn(kEmCases), testing::CaseName());

TEST(Emergency, EachEpisodeHasItsOwnFlagAndAnyFailureFailsTheSpell) {
  PreparedProcessor processor(emRows());
  EXPECT_EQ(processor.process(request(R"({"Id":"A","Age":"30","Invest":["03"],"Treat":["01"]},)"
                                      R"({"Id":"B","Age":"30","Invest":["01"]})")),
            R"({"Success":false,"Episodes":[{"Id":"A","Success":false,"HRG":"UZ01Z",)"
            R"("Invest":["03"],"Treat":["01"]},{"Id":"B","Success":true,"HRG":"VB09Z",)"
            R"("Invest":["01"],"Treat":["99"]}]})");
}

TEST(Emergency, SpellWithoutEpisodesSucceeds) {
  PreparedProcessor processor(emRows());
  EXPECT_EQ(processor.process(request("")), R"({"Success":true,"Episodes":[]})");
}

TEST(Emergency, ModeWithoutItsPatientGroupSectionRefusesRequests) {
  TableRows rows = emRows();
  rows.triggers.pop_back();
  rows.triggers.pop_back();
  PreparedProcessor processor(rows);
  EXPECT_EQ(processor.process(request(R"({"Id":"A","Age":"30","Invest":["01"]})")),
            R"({"Success":false,"Errors":[)"
            R"({"Field":"PLUGIN","Message":"EM Processor has not been initalised","Value":"",)"
            R"("Index":"","Section":"episode"},)"
            R"({"Field":"PLUGIN","Message":"Internal grouping processor error","Value":"",)"
            R"("Index":"","Section":"episode"}],"Episodes":[{"Id":"A","Success":false}]})");
}

}  // namespace
}  // namespace marrowby
