// The paediatric critical care mode: whole requests through IProcessor::Process (the "99" fill-in,
// the "DISMETH" recoding, upper-cased codes, the dominant code's HRG refined by its first four
// characters), the counters a request carries from day to day (the "13" limit and both long-stay
// switches over more than 90 days), and the preparation's field lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/ItemNames.h"
#include "modes/criticalcare/CriticalCareItems.h"
#include "modes/criticalcare/PCCProcessor.h"
#include "support/GateText.h"
#include "support/ProcessorHarness.h"
#include "support/ResponseCase.h"

namespace marrowby {
namespace {

using testing::PreparedProcessor;
using testing::TableRows;

TableRows pccRows() {
  TableRows rows;
  rows.validationLists = {"PCC_CCUF,01", "DISMETH,1", "DISMETH,4", "DISMETH,9",
                          "ICD,A01",     "OPCS,X11",  "OPCS,X12"};
  for (const char* code : {"13", "21", "22", "23", "52", "53", "57", "58", "99"}) {
    rows.validationLists.push_back(std::string("CCAC,") + code);
  }
  // "22" is numbered 0 and never dominant; "23" has no trigger row.
  rows.lists = {"Approach,Y1,",  "Site,Z1,",      "PCCHier,13,2",  "PCCHier,21,3",
                "PCCHier,22,0",  "PCCHier,23,4",  "PCCHier,52,5",  "PCCHier,53,5",
                "PCCHier,57,6",  "PCCHier,58,6",  "PCCHier,99,1",  "Next,X11,"};
  // The gate names "Procedure", so a next-code rule reads "Procedure" after the dominant position.
  rows.rules = {"Always,True,,1,1,0,", "NextProcedure,NextDataItemInList,Procedure,1,1,0,Next"};
  rows.triggers = {"PCC1,CCAC,13,Always,XB13A,,Always,UZ55",
                   "PCC1,CCAC,21,NextProcedure,XB21N,,Always,",
                   "PCC1,CCAC,21,Always,XB2,,Always,",
                   "PCC1,CCAC,52,Always,XB06Z,,Always,",
                   "PCC1,CCAC,53,Always,XB06Z,,Always,",
                   "PCC1,CCAC,57,Always,XB07Z,,Always,",
                   "PCC1,CCAC,58,Always,XB08Z,,Always,",
                   "PCC1,CCAC,99,Always,XB99Z,,Always,",
                   "PCC2,HRG6,XB13,Always,XB13Z,,Always,",
                   "PCC2,HRG6,XB2,Always,XB2R,,Always,"};
  return rows;
}

PreparedProcessor& pccProcessor() {
  static PreparedProcessor processor(pccRows());
  return processor;
}

std::string pccRequest(const std::string& episodes) {
  return testing::spellRequest("PCC", episodes, R"(["CCAC","DISMETH"])");
}

using PccCase = testing::ResponseCase;

class PccGrouping : public ::testing::TestWithParam<PccCase> {};

TEST_P(PccGrouping, GivesTheExpectedResponse) {
  EXPECT_EQ(pccProcessor().process(pccRequest(GetParam().episodes)), GetParam().response);
}

// A day before the discharge day.
#define PCC_DAY R"("CCDate":"20200401","DISDATE":"20200410","PCC_CCUF":"01")"

const PccCase kPccCases[] = {
    {"DayWithoutCodesGets99",
     R"({"Id":"A",)" PCC_DAY R"(,"DISMETH":"1"})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XB99Z","CCAC":["99"],)"
     R"("DISMETH":"1"}]})"},
    {"OnlyEmptyCodesGet99",
     R"({"Id":"A",)" PCC_DAY R"(,"DISMETH":"1","CCAC":["",""]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XB99Z","CCAC":["","","99"],)"
     R"("DISMETH":"1"}]})"},
    {"RefinedByTheFirstFourCharacters",
     R"({"Id":"A",)" PCC_DAY R"(,"DISMETH":"1","CCAC":["99","13"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XB13Z","CCAC":["99","13"],)"
     R"("DISMETH":"1"}]})"},
    {"ShortHrgIsLookedUpWhole",
     R"({"Id":"A",)" PCC_DAY R"(,"DISMETH":"1","CCAC":["21"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XB2R","CCAC":["21"],)"
     R"("DISMETH":"1"}]})"},
    {"NextProcedureAfterTheDominantPosition",
     R"({"Id":"A",)" PCC_DAY R"(,"DISMETH":"1","CCAC":["21"],"Procedure":["X12","X11"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XB21N","CCAC":["21"],)"
     R"("DISMETH":"1"}]})"},
    {"NextProcedurePastTheEnd",
     R"({"Id":"A",)" PCC_DAY R"(,"DISMETH":"1","CCAC":["22","21"],"Procedure":["X12","X11"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XB2R","CCAC":["22","21"],)"
     R"("DISMETH":"1"}]})"},
    {"CodeNumberedZeroIsNeverDominant",
     R"({"Id":"A",)" PCC_DAY R"(,"DISMETH":"1","CCAC":["22"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"CCAC":["22"],"DISMETH":"1"}]})"},
    {"DominantCodeWithoutRowsLeavesAnEmptyHrg",
     R"({"Id":"A",)" PCC_DAY R"(,"DISMETH":"1","CCAC":["23"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"","CCAC":["23"],)"
     R"("DISMETH":"1"}]})"},
    {"DeathBelongsToTheDischargeDayOnly",
     R"({"Id":"A",)" PCC_DAY R"(,"DISMETH":"4"},)"
     R"({"Id":"B","CCDate":"20200410","DISDATE":"20200410","PCC_CCUF":"01","DISMETH":"4"})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XB99Z","CCAC":["99"],)"
     R"("DISMETH":"9"},{"Id":"B","Success":true,"HRG":"XB99Z","CCAC":["99"],"DISMETH":"4"}]})"},
    {"CodesAreUpperCasedBeforeValidation",
     R"({"Id":"A",)" PCC_DAY R"(,"DISMETH":"1","Diagnosis":["a01"],"Procedure":["x11"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XB99Z","CCAC":["99"],)"
     R"("DISMETH":"1"}]})"},
    {"FailedCheckStillFillsCodesButIsNotGrouped",
     R"({"Id":"A","CCDate":"20200431","PCC_CCUF":"01","DISMETH":"4","Diagnosis":["B02"]})",
     R"({"Success":false,"Episodes":[{"Id":"A","Success":false,"Errors":[)"
     R"({"Field":"CCDate","Message":"is invalid","Value":"20200431","Index":""},)"
     R"({"Field":"DISDATE","Message":"is blank","Value":"","Index":""},)"
     R"({"Field":"Diagnosis","Message":"is invalid","Value":"B02","Index":"0"}],)"
     R"("HRG":"UZ01Z","CCAC":["99"],"DISMETH":"9"}]})"},
    {"OneFailedDayFailsTheSpell",
     R"({"Id":"A",)" PCC_DAY R"(,"DISMETH":"1"},{"Id":"B",)" PCC_DAY R"(})",
     R"({"Success":false,"Episodes":[{"Id":"A","Success":true,"HRG":"XB99Z","CCAC":["99"],)"
     R"("DISMETH":"1"},{"Id":"B","Success":false,"Errors":[)"
     R"({"Field":"DISMETH","Message":"is blank","Value":"","Index":""}],)"
     R"("HRG":"UZ01Z","CCAC":["99"],"DISMETH":""}]})"},
    {"NoEpisodesIsASuccess", "", R"({"Success":true,"Episodes":[]})"},
};

INSTANTIATE_TEST_SUITE_P(PccProcessor, PccGrouping, ::testing::ValuesIn(kPccCases),
                         testing::CaseName());

// "DISMETH", "DISDATE" and "CCDate" are read with get-or-create on every day: afterwards each exists,
// "" where the request had none, also on a day whose date check failed.
TEST(PccProcessor, DischargeItemsExistAfterGrouping) {
  const std::string items = R"(["CCDate","DISDATE","DISMETH"])";
  const PccCase cases[] = {
      {"EmptyDay", "{}",
       R"({"Success":false,"Episodes":[{"Success":false,"Errors":[)"
       R"({"Field":"CCDate","Message":"is blank","Value":"","Index":""},)"
       R"({"Field":"DISDATE","Message":"is blank","Value":"","Index":""},)"
       R"({"Field":"PCC_CCUF","Message":"is blank","Value":"","Index":""},)"
       R"({"Field":"DISMETH","Message":"is blank","Value":"","Index":""}],)"
       R"("HRG":"UZ01Z","CCDate":"","DISDATE":"","DISMETH":""}]})"},
      {"MethodOtherThanDeath",
       R"({"Id":"A","CCDate":"20200401","PCC_CCUF":"01","DISMETH":"1"})",
       R"({"Success":false,"Episodes":[{"Id":"A","Success":false,"Errors":[)"
       R"({"Field":"DISDATE","Message":"is blank","Value":"","Index":""}],)"
       R"("HRG":"UZ01Z","CCDate":"20200401","DISDATE":"","DISMETH":"1"}]})"},
      {"DeathWithoutDates", R"({"Id":"A","PCC_CCUF":"01","DISMETH":"4"})",
       R"({"Success":false,"Episodes":[{"Id":"A","Success":false,"Errors":[)"
       R"({"Field":"CCDate","Message":"is blank","Value":"","Index":""},)"
       R"({"Field":"DISDATE","Message":"is blank","Value":"","Index":""}],)"
       R"("HRG":"UZ01Z","CCDate":"","DISDATE":"","DISMETH":"4"}]})"},
  };
  for (const PccCase& c : cases) {
    EXPECT_EQ(pccProcessor().process(testing::spellRequest("PCC", c.episodes, items)), c.response)
        << c.name;
  }
  // The example of a single empty day asking for "CCDate" only.
  EXPECT_EQ(pccProcessor().process(testing::spellRequest("PCC", "{}", R"(["CCDate"])")),
            R"({"Success":false,"Episodes":[{"Success":false,"Errors":[)"
            R"({"Field":"CCDate","Message":"is blank","Value":"","Index":""},)"
            R"({"Field":"DISDATE","Message":"is blank","Value":"","Index":""},)"
            R"({"Field":"PCC_CCUF","Message":"is blank","Value":"","Index":""},)"
            R"({"Field":"DISMETH","Message":"is blank","Value":"","Index":""}],)"
            R"("HRG":"UZ01Z","CCDate":""}]})");
}

// Requests of many days, grouped on the mode and read back from the records.
class PccSequence : public ::testing::Test {
 protected:
  struct Day {
    TextList codes;
    bool valid = true;  // false: an impossible care date
  };

  static std::vector<Episode> group(const std::vector<Day>& days) {
    const IModeProcessor* mode = pccProcessor().processor().findMode("PCC");
    Spell spell;
    for (const Day& day : days) {
      Episode& episode = spell.episodes.emplace_back();
      episode.setValue(item::CCDate, day.valid ? "20200401" : "20200230");
      episode.setValue(item::DISDATE, "20200410");
      episode.setValue(item::PCC_CCUF, "01");
      episode.setValue(item::DISMETH, "1");
      episode.setArray(item::CCAC, day.codes);
    }
    EXPECT_TRUE(mode->Process(spell));
    return std::move(spell.episodes);
  }

  static std::vector<Day> repeat(std::size_t count, const Day& day) {
    return std::vector<Day>(count, day);
  }

  static std::vector<Day> concat(std::vector<Day> a, const std::vector<Day>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(PccSequence, Code13CountsForSevenDays) {
  const std::vector<Episode> days = group(repeat(8, {{"13"}}));
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(*days[i].findArray(item::CCAC), TextList{"13"}) << "day " << i + 1;
    EXPECT_EQ(days[i].valueOr(item::HRG), "XB13Z");
    // The activity row's error group is kept aside, raising no error.
    EXPECT_EQ(days[i].valueOr(item::HRG_ERROR), "UZ55");
    EXPECT_TRUE(days[i].success);
  }
  EXPECT_EQ(*days[7].findArray(item::CCAC), (TextList{"", "99"}));
  EXPECT_EQ(days[7].valueOr(item::HRG), "XB99Z");
}

TEST_F(PccSequence, Code13CountsOnFailedDaysAndOncePerDay) {
  // Day 2 fails its check but still retains its codes; day 3 holds two "13"s and counts once.
  std::vector<Day> days = {{{"13"}}, {{"13"}, false}, {{"13", "21", "13"}}};
  days = concat(days, repeat(4, {{"13"}}));
  days.push_back({{"21", "13"}});
  const std::vector<Episode> grouped = group(days);
  EXPECT_EQ(*grouped[2].findArray(item::CCAC), (TextList{"13", "21", "13"}));
  EXPECT_EQ(*grouped[6].findArray(item::CCAC), TextList{"13"});
  EXPECT_EQ(*grouped[7].findArray(item::CCAC), (TextList{"21", ""}));
  EXPECT_EQ(grouped[7].valueOr(item::HRG), "XB2R");
}

TEST_F(PccSequence, Code52SwitchesTo57AfterNinetyDays) {
  const std::vector<Episode> days = group(repeat(93, {{"52"}}));
  for (std::size_t i = 0; i < 90; ++i) {
    ASSERT_EQ(days[i].valueOr(item::HRG), "XB06Z") << "day " << i + 1;
  }
  for (std::size_t i = 90; i < 93; ++i) {
    EXPECT_EQ(*days[i].findArray(item::CCAC), TextList{"57"}) << "day " << i + 1;
    EXPECT_EQ(days[i].valueOr(item::DomCC), "57");
    EXPECT_EQ(days[i].valueOr(item::HRG), "XB07Z");
  }
}

TEST_F(PccSequence, Code53SwitchesTo58AfterNinetyDays) {
  const std::vector<Episode> days = group(repeat(92, {{"53"}}));
  EXPECT_EQ(days[89].valueOr(item::HRG), "XB06Z");
  EXPECT_EQ(*days[90].findArray(item::CCAC), TextList{"58"});
  EXPECT_EQ(days[90].valueOr(item::HRG), "XB08Z");
  EXPECT_EQ(days[91].valueOr(item::HRG), "XB08Z");
}

TEST_F(PccSequence, AnotherResultEndsTheStreak) {
  const std::vector<Episode> days =
      group(concat(concat(repeat(60, {{"52"}}), {{{"21"}}}), repeat(60, {{"52"}})));
  for (std::size_t i = 61; i < 121; ++i) ASSERT_EQ(days[i].valueOr(item::HRG), "XB06Z") << i + 1;
}

TEST_F(PccSequence, UngroupedDaysLeaveTheStreakAsItIs) {
  // Day 31 has no numbered code, day 61 fails its check: neither counts nor ends the streak, so the
  // switch comes on day 93, the 91st grouped day.
  std::vector<Day> days = repeat(30, {{"52"}});
  days.push_back({{"22"}});
  days = concat(days, repeat(29, {{"52"}}));
  days.push_back({{"52"}, false});
  days = concat(days, repeat(33, {{"52"}}));
  const std::vector<Episode> grouped = group(days);
  EXPECT_FALSE(grouped[30].hasValue(item::HRG));
  EXPECT_EQ(grouped[60].valueOr(item::HRG), "UZ01Z");
  EXPECT_EQ(grouped[91].valueOr(item::HRG), "XB06Z");
  EXPECT_EQ(grouped[92].valueOr(item::HRG), "XB07Z");
}

TEST_F(PccSequence, CountersStartAgainWithEveryRequest) {
  for (int request = 0; request < 2; ++request) {
    const std::vector<Episode> days = group(repeat(60, {{"52", "13"}}));
    EXPECT_EQ(days.back().valueOr(item::HRG), "XB06Z");
    EXPECT_EQ(*days[4].findArray(item::CCAC), (TextList{"52", "13"}));
  }
}

TEST(PccWorkingItems, GateNamesProcedureAtTheDominantPosition) {
  struct Case {
    TextList codes;
    const char* dominant;
    const char* position;
  };
  // "52" and "53" tie: the earlier one is dominant.
  const Case cases[] = {{{"22", "99", "21", "53"}, "53", "3"}, {{"52", "53"}, "52", "0"},
                        {{"53", "", "52"}, "53", "0"}};
  const IModeProcessor* mode = pccProcessor().processor().findMode("PCC");
  for (const Case& c : cases) {
    Spell spell;
    Episode& day = spell.episodes.emplace_back();
    day.setValue(item::CCDate, "20200401");
    day.setValue(item::DISDATE, "20200401");
    day.setValue(item::PCC_CCUF, "01");
    day.setValue(item::DISMETH, "1");
    day.setArray(item::CCAC, c.codes);
    ASSERT_TRUE(mode->Process(spell));
    EXPECT_EQ(day.valueOr(item::DomCC), c.dominant);
    EXPECT_EQ(testing::gateText(day), std::string("Procedure@") + c.position);
    EXPECT_EQ(*day.findArray(item::Diagnosis), TextList{});
    EXPECT_EQ(*day.findArray(item::Procedure), TextList{});
  }
}

TEST(PccLongStayRequest, SwitchesOnDay91OfTheResponse) {
  std::string episodes;
  for (int day = 1; day <= 92; ++day) {
    if (day > 1) episodes += ',';
    episodes += R"({"Id":")" + std::to_string(day) + R"(",)" PCC_DAY R"(,"DISMETH":"1","CCAC":["52"]})";
  }
  const std::string response = pccProcessor().process(pccRequest(episodes));
  EXPECT_NE(response.find(R"({"Id":"90","Success":true,"HRG":"XB06Z","CCAC":["52"],"DISMETH":"1"})"),
            std::string::npos);
  EXPECT_NE(response.find(R"({"Id":"91","Success":true,"HRG":"XB07Z","CCAC":["57"],"DISMETH":"1"})"),
            std::string::npos);
  EXPECT_NE(response.find(R"({"Id":"92","Success":true,"HRG":"XB07Z","CCAC":["57"],"DISMETH":"1"})"),
            std::string::npos);
  EXPECT_EQ(response.substr(0, 15), R"({"Success":true)");
}

TEST(PccProcessorPrepare, NeedsTheHierarchyAndBothSections) {
  ReferenceData data;
  data.lists["Approach"];
  data.lists["Site"];
  data.lists["PCCHier"];
  data.triggerTable.sectionFor("PCC1").typeFor("CCAC");
  PCCProcessor withoutRefinement;
  EXPECT_FALSE(withoutRefinement.Prepare(data));
  EXPECT_TRUE(withoutRefinement.InputEpisodeFields().empty());

  data.triggerTable.sectionFor("PCC2").typeFor("HRG6");
  PCCProcessor prepared;
  ASSERT_TRUE(prepared.Prepare(data));
  EXPECT_EQ(prepared.InputEpisodeFields(),
            (FieldList{"PROCODET", "CCDate", "DISDATE", "DISMETH", "PCC_CCUF", "CCAC", "Procedure",
                       "Diagnosis"}));
  EXPECT_EQ(prepared.OutputEpisodeFields(), (FieldList{"HRG"}));
  EXPECT_TRUE(prepared.InputSpellFields().empty());
  EXPECT_TRUE(prepared.OutputSpellFields().empty());
}

}  // namespace
}  // namespace marrowby
