// The adult critical care mode: the day-count check on its own, then whole requests through
// IProcessor::Process (validation, "ACCDays" as the rules see it, the HRG by "ACC_CCUF", "UZ13",
// "Calc_CC_Days" and "Flag"), and the preparation's field lists.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "model/ItemNames.h"
#include "modes/criticalcare/ACCProcessor.h"
#include "modes/criticalcare/DayCountCheck.h"
#include "support/ProcessorHarness.h"
#include "support/ResponseCase.h"

namespace marrowby {
namespace {

using testing::PreparedProcessor;
using testing::TableRows;

struct DayCountCase {
  const char* name;
  const char* start;  // nullptr: absent
  const char* discharge;
  const char* level2;
  const char* level3;
  const char* beforeSupport;
  const char* afterSupport;
  const char* calcDays;
  bool flagged;
};

void PrintTo(const DayCountCase& c, std::ostream* os) { *os << c.name; }

class DayCounts : public ::testing::TestWithParam<DayCountCase> {};

TEST_P(DayCounts, GiveTheLengthAndTheFlag) {
  const DayCountCase& c = GetParam();
  Episode episode;
  if (c.start) episode.setValue(item::CC_Start_Date, c.start);
  if (c.discharge) episode.setValue(item::CC_Discharge_Date, c.discharge);
  if (c.level2) episode.setValue(item::CCL2D, c.level2);
  if (c.level3) episode.setValue(item::CCL3D, c.level3);
  if (c.beforeSupport) episode.setValue(item::BRSD, c.beforeSupport);
  if (c.afterSupport) episode.setValue(item::ARSD, c.afterSupport);
  checkDayCounts(episode);
  EXPECT_EQ(episode.valueOr(item::Calc_CC_Days, "(absent)"), c.calcDays);
  EXPECT_EQ(episode.hasValue(item::Flag), c.flagged);
  if (c.flagged) {
    EXPECT_EQ(episode.valueOr(item::Flag), "F");
  }
  // The four totals are read with get-or-create.
  for (std::string_view name : {item::CCL2D, item::CCL3D, item::BRSD, item::ARSD}) {
    EXPECT_TRUE(episode.hasValue(name)) << name;
  }
}

const DayCountCase kDayCountCases[] = {
    {"TenDaysHoldTenLevelDays", "20200401", "20200410", "4", "6", nullptr, nullptr, "10", false},
    {"ElevenLevelDaysExceedTen", "20200401", "20200410", "4", "7", nullptr, nullptr, "10", true},
    {"SameDayIsOneDay", "20200401", "20200401", "1", nullptr, nullptr, nullptr, "1", false},
    {"SupportDaysAboveLevelDays", "20200401", "20200410", "2", "2", "3", "3", "10", true},
    {"SupportDaysAboveLength", "20200401", "20200402", "2", "1", "1", "2", "2", true},
    {"LevelDaysEqualSupportDays", "20200401", "20200402", "1", "1", "1", "1", "2", false},
    {"DischargeBeforeStart", "20200410", "20200401", nullptr, nullptr, nullptr, nullptr, "-1", true},
    {"MissingStart", nullptr, "20200401", nullptr, nullptr, nullptr, nullptr, "-1", true},
    {"EmptyDischarge", "20200401", "", nullptr, nullptr, nullptr, nullptr, "-1", true},
    {"TwentyNinthFebruary2019", "20190229", "20190301", nullptr, nullptr, nullptr, nullptr, "-1", true},
    {"ThirtyFirstNovember", "20201131", "20201201", nullptr, nullptr, nullptr, nullptr, "-1", true},
    {"Year1582", "15821230", "15821231", nullptr, nullptr, nullptr, nullptr, "-1", true},
    {"TwentyNinthFebruary2000", "20000229", "20000301", nullptr, nullptr, nullptr, nullptr, "2", false},
    {"TwentyNinthFebruary1900", "19000229", "19000301", nullptr, nullptr, nullptr, nullptr, "-1", true},
    {"SevenCharactersCountAsNoDifference", "2020041", "20200420", nullptr, nullptr, nullptr, nullptr,
     "1", false},
    {"NineCharactersStillCheckTheCounts", "20200401", "202004200", "1", "1", nullptr, nullptr, "1",
     true},
    {"CountsReadByTheCRules", "20200401", "20200403", " 2x", "+1", "-1", "junk", "3", false},
};

INSTANTIATE_TEST_SUITE_P(AccProcessor, DayCounts, ::testing::ValuesIn(kDayCountCases),
                         testing::CaseName());

TEST(AccProcessorDayCounts, NeverClearAFlagTheRecordHolds) {
  Episode episode;
  episode.setValue(item::CC_Start_Date, "20200401");
  episode.setValue(item::CC_Discharge_Date, "20200401");
  episode.setValue(item::Flag, "X");
  checkDayCounts(episode);
  EXPECT_EQ(episode.valueOr(item::Flag), "X");
}

TableRows accRows() {
  TableRows rows;
  rows.validationLists = {"ACC_CCUF,01", "ACC_CCUF,02", "ACC_CCUF,09"};
  for (int days = 0; days <= 20; ++days) rows.validationLists.push_back("ACCDays," + std::to_string(days));
  rows.lists = {"Approach,Y1,", "Site,Z1,", "Long,6,"};
  // Position 10 of "ACCDays" is the level-3 day count.
  rows.rules = {"Always,True,,1,1,0,", "LongLevel3,DataItemInList,ACCDays,10,10,0,Long"};
  rows.triggers = {"ACC1,ACC_CCUF,01,Always,XC01Z,,Always,",
                   "ACC1,ACC_CCUF,02,LongLevel3,XC02Z,,Always,",
                   "ACC1,ACC_CCUF,02,Always,XC03Z,,Always,",
                   "ACC1,ACC_CCUF,09,Always,XC09Z,,Always,UZ13"};
  return rows;
}

std::string accRequest(const std::string& episodes) {
  return testing::spellRequest("ACC", episodes, R"(["ACCDays"])");
}

using AccCase = testing::ResponseCase;

class AccGrouping : public ::testing::TestWithParam<AccCase> {};

TEST_P(AccGrouping, GivesTheExpectedResponse) {
  static PreparedProcessor processor(accRows());
  EXPECT_EQ(processor.process(accRequest(GetParam().episodes)), GetParam().response);
}

#define ACC_PERIOD R"("CC_Start_Date":"20200401","CC_Discharge_Date":"20200410")"

const AccCase kAccCases[] = {
    {"DayCountsGoIntoACCDaysInTheirOrder",
     R"({"Id":"A","ACC_CCUF":"01","BCSD":"1","ACSD":"2","BRSD":"3","ARSD":"4","RSD":"5",)"
     R"("NSD":"6","DSD":"7","LSD":"8","CCL2D":"9","CCL3D":"1",)" ACC_PERIOD "}",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XC01Z","Calc_CC_Days":"10",)"
     R"("ACCDays":["1","2","3","4","5","6","7","8","9","1"]}]})"},
    {"RuleReadsTheLevel3Position",
     R"({"Id":"A","ACC_CCUF":"02","CCL2D":"4","CCL3D":"6",)" ACC_PERIOD "}",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XC02Z","Calc_CC_Days":"10",)"
     R"("ACCDays":["","","","","","","","","4","6"]}]})"},
    {"LaterRowWhenTheRuleFails",
     R"({"Id":"A","ACC_CCUF":"02","CCL2D":"4","CCL3D":"5",)" ACC_PERIOD "}",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XC03Z","Calc_CC_Days":"10",)"
     R"("ACCDays":["","","","","","","","","4","5"]}]})"},
    {"Uz13RowGivesTheAccErrorAndUZ01Z",
     R"({"Id":"A","ACC_CCUF":"09",)" ACC_PERIOD "}",
     R"({"Success":false,"Episodes":[{"Id":"A","Success":false,"Errors":[)"
     R"({"Field":"ACC_CCUF","Message":"UZ13 - ACC grouping error","Value":"09","Index":""}],)"
     R"("HRG":"UZ01Z","Calc_CC_Days":"10","ACCDays":["","","","","","","","","",""]}]})"},
    {"RefusedLevel3CountBecomesZeroBeforeTheRules",
     R"({"Id":"A","ACC_CCUF":"02","CCL2D":"4","CCL3D":"66",)" ACC_PERIOD "}",
     R"({"Success":false,"Episodes":[{"Id":"A","Success":false,"Errors":[)"
     R"({"Field":"CCL3D","Message":"is invalid","Value":"66","Index":""}],)"
     R"("HRG":"UZ01Z","Calc_CC_Days":"10","ACCDays":["","","","","","","","","4","0"]}]})"},
    {"UnknownUnitFunctionHasNoHrgRowAndIsRefused",
     R"({"Id":"A","ACC_CCUF":"77",)" ACC_PERIOD "}",
     R"({"Success":false,"Episodes":[{"Id":"A","Success":false,"Errors":[)"
     R"({"Field":"ACC_CCUF","Message":"is invalid","Value":"77","Index":""}],)"
     R"("HRG":"UZ01Z","Calc_CC_Days":"10","ACCDays":["","","","","","","","","",""]}]})"},
    {"MissingUnitFunctionIsBlank",
     R"({"Id":"A",)" ACC_PERIOD "}",
     R"({"Success":false,"Episodes":[{"Id":"A","Success":false,"Errors":[)"
     R"({"Field":"ACC_CCUF","Message":"is blank","Value":"","Index":""}],)"
     R"("HRG":"UZ01Z","Calc_CC_Days":"10","ACCDays":["","","","","","","","","",""]}]})"},
    {"FlagIsOnlyAWarning",
     R"({"Id":"A","ACC_CCUF":"01"})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XC01Z","Calc_CC_Days":"-1",)"
     R"("Flag":"F","ACCDays":["","","","","","","","","",""]}]})"},
    {"RequestDaysStayFirst",
     R"({"Id":"A","ACC_CCUF":"01","ACCDays":["X"],"BCSD":"1",)" ACC_PERIOD "}",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XC01Z","Calc_CC_Days":"10",)"
     R"("ACCDays":["X","1","","","","","","","","",""]}]})"},
    {"NoEpisodesIsASuccess", "", R"({"Success":true,"Episodes":[]})"},
};

INSTANTIATE_TEST_SUITE_P(AccProcessor, AccGrouping, ::testing::ValuesIn(kAccCases),
                         testing::CaseName());

TEST(AccProcessorPrepare, FillsTheFieldListsOnlyWhenItsSectionIsThere) {
  ReferenceData data;
  data.lists["Approach"];
  data.lists["Site"];
  ACCProcessor mode;
  EXPECT_FALSE(mode.Prepare(data));
  EXPECT_TRUE(mode.InputEpisodeFields().empty());
  EXPECT_TRUE(mode.OutputEpisodeFields().empty());

  data.triggerTable.sectionFor("ACC1").typeFor("ACC_CCUF");
  ACCProcessor prepared;
  ASSERT_TRUE(prepared.Prepare(data));
  EXPECT_EQ(prepared.InputEpisodeFields(),
            (FieldList{"ACC_CCUF", "BCSD", "ACSD", "BRSD", "ARSD", "RSD", "NSD", "DSD", "LSD",
                       "CCL2D", "CCL3D", "CC_Start_Date", "CC_Discharge_Date"}));
  EXPECT_EQ(prepared.OutputEpisodeFields(), (FieldList{"HRG", "Calc_CC_Days", "Flag"}));
  EXPECT_TRUE(prepared.InputSpellFields().empty());
  EXPECT_TRUE(prepared.OutputSpellFields().empty());
}

}  // namespace
}  // namespace marrowby
