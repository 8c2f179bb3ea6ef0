// The neonatal critical care mode: weight bands and derived activity codes on their own, whole
// requests through IProcessor::Process (date and field checks, the dominant code's HRG, "UZ11",
// "UZ21"), the working items a day keeps for the rules, and the preparation's field lists.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "model/ItemNames.h"
#include "modes/criticalcare/CriticalCareItems.h"
#include "modes/criticalcare/NCCProcessor.h"
#include "modes/criticalcare/NccDerivedCodes.h"
#include "modes/criticalcare/WeightBand.h"
#include "support/GateText.h"
#include "support/ProcessorHarness.h"
#include "support/ResponseCase.h"

namespace marrowby {
namespace {

using testing::PreparedProcessor;
using testing::TableRows;

TEST(NccWeightBand, EveryBoundary) {
  struct Case {
    const char* weight;
    const char* band;
  };
  const Case cases[] = {
      {"0.001", "0001_2000"}, {"2", "0001_2000"},      {"2.000", "0001_2000"},
      {"1.", "0001_2000"},    {".5", "0001_2000"},     {"2.001", "2001_9999"},
      {"9.999", "2001_9999"}, {"009.999", "2001_9999"}, {"10", "10"},
      {"10.000", "10.000"},   {"0", "0"},              {"0.000", "0.000"},
      {"1000", "1000"},       {"1.0001", "1.0001"},     {"1.2.3", "1.2.3"},
      {"-1", "-1"},           {"3 ", "3 "},            {"3,5", "3,5"},
      {"", ""},               {".", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(weightBand(c.weight), c.band) << '"' << c.weight << '"';
}

TEST(NccWeightBand, IsInsertedOnlyWhereTheRecordHasAWeightAndNoBand) {
  Episode noWeight;
  assignWeightBand(noWeight);
  EXPECT_FALSE(noWeight.hasValue(item::PerWtBand));

  Episode banded;
  banded.setValue(item::PerWt, "1.5");
  banded.setValue(item::PerWtBand, "2001_9999");
  assignWeightBand(banded);
  EXPECT_EQ(banded.valueOr(item::PerWtBand), "2001_9999");
}

struct DerivedCase {
  const char* name;
  const char* unitFunction;
  const char* ageDays;
  const char* gestation;
  const char* band;
  const char* dischargeMethod;
  const char* dischargeDate;
  TextList codesIn;
  TextList codesOut;
};

void PrintTo(const DerivedCase& c, std::ostream* os) { *os << c.name; }

class NccDerivedCodes : public ::testing::TestWithParam<DerivedCase> {};

TEST_P(NccDerivedCodes, AreAppendedInTheirOrder) {
  const DerivedCase& c = GetParam();
  Episode episode;
  episode.setValue(item::NCC_CCUF, c.unitFunction);
  episode.setValue(item::Age_days, c.ageDays);
  episode.setValue(item::GestLen, c.gestation);
  episode.setValue(item::PerWtBand, c.band);
  episode.setValue(item::DISMETH, c.dischargeMethod);
  episode.setValue(item::CCDate, "20200401");
  episode.setValue(item::DISDATE, c.dischargeDate);
  episode.setArray(item::CCAC, c.codesIn);
  appendDerivedCodes(episode);
  EXPECT_EQ(*episode.findArray(item::CCAC), c.codesOut);
}

const DerivedCase kDerivedCases[] = {
    {"NoCodesGets99", "14", "5", "36", "2001_9999", "1", "20200410", {}, {"99"}},
    {"Gestation33", "14", "20", "33", "2001_9999", "1", "20200410", {"02"}, {"02", "09"}},
    {"Gestation34Age7", "14", "7", "34", "2001_9999", "1", "20200410", {"02"}, {"02", "09"}},
    {"Gestation34Age8", "14", "8", "34", "2001_9999", "1", "20200410", {"02"}, {"02"}},
    {"Gestation35Age2", "14", "2", "35", "2001_9999", "1", "20200410", {"02"}, {"02", "09"}},
    {"Gestation35Age3", "14", "3", "35", "2001_9999", "1", "20200410", {"02"}, {"02"}},
    {"Age2LowWeight", "14", "2", "40", "0001_2000", "1", "20200410", {"02"}, {"02", "09"}},
    {"Age3LowWeight", "14", "3", "40", "0001_2000", "1", "20200410", {"02"}, {"02"}},
    {"Age2HigherWeight", "14", "2", "40", "2001_9999", "1", "20200410", {"02"}, {"02"}},
    {"UnreadableAgeCountsAsZero", "14", "x", "40", "0001_2000", "1", "20200410", {}, {"99", "09"}},
    {"DiedOnTheDay", "14", "10", "40", "2001_9999", "4", "20200401", {"02"}, {"02", "01"}},
    {"DischargedAliveOnTheDay", "14", "10", "40", "2001_9999", "1", "20200401", {"02"}, {"02"}},
    {"DiedAnotherDay", "14", "10", "40", "2001_9999", "4", "20200410", {"02"}, {"02"}},
    {"Unit13With03", "13", "10", "40", "2001_9999", "1", "20200410", {"03"}, {"03", "01"}},
    {"OtherUnitWith03", "14", "10", "40", "2001_9999", "1", "20200410", {"03"}, {"03"}},
    {"Unit13Without03", "13", "10", "40", "2001_9999", "1", "20200410", {"02"}, {"02"}},
    {"PresentCodesAreAppendedAgain", "13", "10", "30", "2001_9999", "4", "20200401", {"09", "01", "03"},
     {"09", "01", "03", "09", "01"}},
};

INSTANTIATE_TEST_SUITE_P(NccProcessor, NccDerivedCodes, ::testing::ValuesIn(kDerivedCases),
                         testing::CaseName());

TableRows nccRows() {
  TableRows rows;
  rows.validationLists = {"DISMETH,1", "DISMETH,4", "NCC_CCUF,13", "NCC_CCUF,14",
                          "PerWtBand,0001_2000", "PerWtBand,2001_9999"};
  for (const char* code : {"01", "02", "03", "04", "07", "09", "99"}) {
    rows.validationLists.push_back(std::string("CCAC,") + code);
  }
  for (int n = 0; n <= 45; ++n) {
    rows.validationLists.push_back("Age_days," + std::to_string(n));
    rows.validationLists.push_back("GestLen," + std::to_string(n));
  }
  // "02" and "03" tie; "07" has no number and "04" no trigger row.
  rows.lists = {"Approach,Y1,", "Site,Z1,",   "NCCHier,01,5", "NCCHier,02,4", "NCCHier,03,4",
                "NCCHier,04,4", "NCCHier,07,", "NCCHier,09,3", "NCCHier,99,1"};
  rows.rules = {"Always,True,,1,1,0,"};
  rows.triggers = {"NCC1,CCAC,01,Always,XA01Z,,Always,",
                   "NCC1,CCAC,02,Always,XA02Z,,Always,UZ21",
                   "NCC1,CCAC,03,Always,XA03Z,,Always,",
                   "NCC1,CCAC,09,Always,XA09Z,,Always,UZ11",
                   "NCC1,CCAC,99,Always,XA99Z,,Always,UZ99"};
  return rows;
}

std::string nccRequest(const std::string& episodes) {
  return testing::spellRequest("NCC", episodes, R"(["CCAC","PerWtBand","GroupingMethodFlag"])");
}

using NccCase = testing::ResponseCase;

class NccGrouping : public ::testing::TestWithParam<NccCase> {};

TEST_P(NccGrouping, GivesTheExpectedResponse) {
  static PreparedProcessor processor(nccRows());
  EXPECT_EQ(processor.process(nccRequest(GetParam().episodes)), GetParam().response);
}

// A term baby ten days old, still on the unit.
#define NCC_DAY                                                                            \
  R"("CCDate":"20200401","DISDATE":"20200410","NCC_CCUF":"14","Age_days":"10",)" \
  R"("DISMETH":"1","GestLen":"40")"

const NccCase kNccCases[] = {
    {"DayWithoutCodesGroupsBy99",
     R"({"Id":"A",)" NCC_DAY R"(,"PerWt":"3.000"})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XA99Z","CCAC":["99"],)"
     R"("PerWtBand":"2001_9999"}]})"},
    {"HighestNumberedCodeDrives",
     R"({"Id":"A",)" NCC_DAY R"(,"PerWt":"3.000","CCAC":["99","01","03"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XA01Z",)"
     R"("CCAC":["99","01","03"],"PerWtBand":"2001_9999"}]})"},
    {"Uz11RowGivesTheNeonatalErrorAtTheDominantPosition",
     R"({"Id":"A","CCDate":"20200401","DISDATE":"20200410","NCC_CCUF":"14","Age_days":"10",)"
     R"("DISMETH":"1","GestLen":"30","PerWt":"1.500"})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":false,"Errors":[)"
     R"({"Field":"CCAC","Message":"UZ11 - Neonatal Critical Care Error","Value":"09","Index":"1"}],)"
     R"("HRG":"UZ01Z","CCAC":["99","09"],"PerWtBand":"0001_2000","GroupingMethodFlag":"U"}]})"},
    {"Uz21RowGivesTheInappropriateCodeError",
     R"({"Id":"A",)" NCC_DAY R"(,"PerWt":"3","CCAC":["07","02"]})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":false,"Errors":[)"
     R"({"Field":"CCAC","Message":"UZ21 - CCAC Inappropriate for NCC","Value":"02","Index":"1"}],)"
     R"("HRG":"UZ01Z","CCAC":["07","02"],"PerWtBand":"2001_9999","GroupingMethodFlag":"U"}]})"},
    {"ImpossibleDateStopsGrouping",
     R"({"Id":"A","CCDate":"20200230","DISDATE":"20200410","NCC_CCUF":"14","Age_days":"10",)"
     R"("DISMETH":"1","GestLen":"40","PerWt":"3"})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":false,"Errors":[)"
     R"({"Field":"CCDate","Message":"is invalid","Value":"20200230","Index":""}],)"
     R"("HRG":"UZ01Z","CCAC":[],"PerWtBand":"2001_9999","GroupingMethodFlag":"U"}]})"},
    {"DateAndFieldErrorsAreAllReported",
     R"({"Id":"A","DISDATE":"2020041","NCC_CCUF":"12","Age_days":"x","DISMETH":"1",)"
     R"("GestLen":"40","PerWt":"10"})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":false,"Errors":[)"
     R"({"Field":"CCDate","Message":"is blank","Value":"","Index":""},)"
     R"({"Field":"DISDATE","Message":"is invalid","Value":"2020041","Index":""},)"
     R"({"Field":"Age_days","Message":"is invalid","Value":"x","Index":""},)"
     R"({"Field":"NCC_CCUF","Message":"is invalid","Value":"12","Index":""},)"
     R"({"Field":"PerWt","Message":"is invalid","Value":"10","Index":""}],)"
     R"("HRG":"UZ01Z","CCAC":[],"PerWtBand":"10","GroupingMethodFlag":"U"}]})"},
    {"MissingWeightIsReportedUnderItsOwnName",
     R"({"Id":"A",)" NCC_DAY "}",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":false,"Errors":[)"
     R"({"Field":"PerWt","Message":"is blank","Value":"","Index":""}],)"
     R"("HRG":"UZ01Z","CCAC":[],"PerWtBand":"","GroupingMethodFlag":"U"}]})"},
    {"DaysAreGroupedEachOnItsOwn",
     R"({"Id":"A",)" NCC_DAY R"(,"PerWt":"3","CCAC":["03"]},)"
     R"({"Id":"B",)" NCC_DAY R"(,"PerWt":"3","CCAC":["02"]},)"
     R"({"Id":"C",)" NCC_DAY R"(,"PerWt":"3","CCAC":["03"],"NCC_CCUF":"13"})",
     R"({"Success":true,"Episodes":[{"Id":"A","Success":true,"HRG":"XA03Z","CCAC":["03"],)"
     R"("PerWtBand":"2001_9999"},{"Id":"B","Success":false,"Errors":[)"
     R"({"Field":"CCAC","Message":"UZ21 - CCAC Inappropriate for NCC","Value":"02","Index":"0"}],)"
     R"("HRG":"UZ01Z","CCAC":["02"],"PerWtBand":"2001_9999","GroupingMethodFlag":"U"},)"
     R"({"Id":"C","Success":true,"HRG":"XA01Z","CCAC":["03","01"],"PerWtBand":"2001_9999"}]})"},
};

INSTANTIATE_TEST_SUITE_P(NccProcessor, NccGrouping, ::testing::ValuesIn(kNccCases),
                         testing::CaseName());

// What a day keeps for the rules is not written to the response: it is read from the record.
class NccWorkingItems : public ::testing::Test {
 protected:
  static Episode groupedDay(TextList codes) {
    static PreparedProcessor processor(nccRows());
    const IModeProcessor* mode = processor.processor().findMode("NCC");
    Spell spell;
    Episode& day = spell.episodes.emplace_back();
    for (auto [name, text] : {std::pair{"CCDate", "20200401"}, {"DISDATE", "20200410"},
                              {"NCC_CCUF", "14"}, {"Age_days", "10"}, {"DISMETH", "1"},
                              {"GestLen", "40"}, {"PerWt", "3"}}) {
      day.setValue(name, text);
    }
    day.setArray(item::CCAC, std::move(codes));
    EXPECT_TRUE(mode->Process(spell));
    return spell.episodes.front();
  }
};

TEST_F(NccWorkingItems, EqualNumbersKeepTheEarlierCode) {
  const Episode day = groupedDay({"07", "03", "02"});
  EXPECT_EQ(day.valueOr(item::DomCC), "03");
  EXPECT_EQ(testing::gateText(day), "CCAC@1");
  EXPECT_EQ(day.valueOr(item::HRG), "XA03Z");
}

TEST_F(NccWorkingItems, NoNumberedCodeWritesNothing) {
  const Episode day = groupedDay({"07"});
  for (ItemName name : {item::DomCC, item::HRG}) EXPECT_FALSE(day.hasValue(name)) << name.name;
  EXPECT_EQ(testing::gateText(day), "@");
  EXPECT_TRUE(day.success);
}

TEST_F(NccWorkingItems, GateIsWrittenAlsoWithoutATriggerRow) {
  const Episode day = groupedDay({"04"});
  EXPECT_EQ(day.valueOr(item::DomCC), "04");
  EXPECT_EQ(testing::gateText(day), "CCAC@0");
  EXPECT_FALSE(day.hasValue(item::HRG));
}

TEST_F(NccWorkingItems, OtherErrorGroupsGoToHrgError) {
  const Episode day = groupedDay({});
  EXPECT_EQ(day.valueOr(item::HRG), "XA99Z");
  EXPECT_EQ(day.valueOr(item::HRG_ERROR), "UZ99");
  EXPECT_TRUE(day.errors.empty());
}

TEST(NccProcessorPrepare, NeedsTheHierarchyAndItsSection) {
  ReferenceData data;
  data.lists["Approach"];
  data.lists["Site"];
  data.triggerTable.sectionFor("NCC1").typeFor("CCAC");
  NCCProcessor withoutHierarchy;
  EXPECT_FALSE(withoutHierarchy.Prepare(data));
  EXPECT_TRUE(withoutHierarchy.InputEpisodeFields().empty());

  data.lists["NCCHier"];
  NCCProcessor prepared;
  ASSERT_TRUE(prepared.Prepare(data));
  EXPECT_EQ(prepared.InputEpisodeFields(),
            (FieldList{"PROCODET", "CCDate", "DISDATE", "NCC_CCUF", "Age_days", "DISMETH", "GestLen",
                       "PerWt", "CCAC"}));
  EXPECT_EQ(prepared.OutputEpisodeFields(), (FieldList{"HRG"}));
  EXPECT_TRUE(prepared.InputSpellFields().empty());
  EXPECT_TRUE(prepared.OutputSpellFields().empty());
}

}  // namespace
}  // namespace marrowby
