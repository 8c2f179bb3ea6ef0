// The spell summary alone: what it reads from which episode, the items it creates empty, and
// what it does without binding or episodes.
#include "modes/apc/SpellSummaryStep.h"

#include <gtest/gtest.h>

#include "support/Rebind.h"
#include "support/StepTables.h"

namespace marrowby {
namespace {

using testing::describe;
using testing::StepTables;

class SpellSummaryStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tables.list("ProcHier", {{"P3", 3}});
    tables.list("DiagHier", {{"A01", 5}});
    tables.list("PNCO", {{"N01", -1}});
    ASSERT_TRUE(testing::rebind(step, tables.data));
  }

  StepTables tables;
  SpellSummaryStep step;
  Spell spell;
};

TEST_F(SpellSummaryStepTest, SumsDurationsAndTakesItemsFromFirstDominantAndLast) {
  spell.episodes.resize(3);
  const char* items[][4] = {{"EpiDur", "0", "0", "0"},          {"EpiDurValue", "1", "2", " 3x"},
                            {"CRITICALCAREDAYS", "1", "", "1"}, {"ADMIMETH", "11", "12", "13"},
                            {"CLASSPAT", "2", "1", "3"},        {"Age", "40", "41", "42"},
                            {"DISDEST", "19", "29", "39"},      {"SEX", "1", "2", "9"}};
  for (const auto& row : items) {
    for (std::size_t e = 0; e < 3; ++e) spell.episodes[e].setValue(row[0], row[e + 1]);
  }
  spell.episodes[0].setArray("Diagnosis", {"D01"});
  spell.episodes[1].setArray("Diagnosis", {"A01", "B01"});
  spell.episodes[2].setArray("Diagnosis", {"C01"});

  EXPECT_TRUE(step.run(spell));
  EXPECT_EQ(spell.valueOr("EpiDur"), "0");
  EXPECT_EQ(spell.valueOr("SpellEpiDurValue"), "6");
  EXPECT_EQ(spell.valueOr("CRITICALCAREDAYS"), "2");
  EXPECT_EQ(spell.valueOr("SpellReportingEpiDur"), "1");  // the dominant episode's CLASSPAT is 1
  EXPECT_EQ(spell.valueOr("ADMIMETH"), "11");
  EXPECT_EQ(spell.valueOr("PSSCLASSPAT"), "2");
  EXPECT_EQ(spell.valueOr("PSSAge"), "40");
  EXPECT_EQ(spell.valueOr("Age"), "41");
  EXPECT_EQ(spell.valueOr("SEX"), "2");
  EXPECT_EQ(spell.valueOr("DISDEST"), "39");
  EXPECT_EQ(spell.valueOr("PDiag"), "A01");
  EXPECT_EQ(spell.valueOr("SDiag"), "B01");
  EXPECT_EQ(spell.ensureArray("Diagnosis"), (TextList{"A01", "B01", "D01", "C01"}));
  EXPECT_EQ(spell.episodes[1].valueOr("SpellReportFlag"), "1");
  EXPECT_FALSE(spell.episodes[0].hasValue("SpellReportFlag"));
  EXPECT_FALSE(spell.hasArray("UnbundledHRG"));
}

TEST_F(SpellSummaryStepTest, MissingEpisodeItemsReadAsEmptyAndAreCreated) {
  spell.episodes.resize(2);
  spell.episodes[1].setArray("UnbundledHRG", {"UA01A"});
  EXPECT_TRUE(step.run(spell));
  for (const char* name : {"ADMIMETH", "ADMISORC", "CLASSPAT", "Age", "SEX", "MAINSPEF",
                           "TRETSPEF", "NEOCARE", "EpiDur", "EpiDurValue", "CRITICALCAREDAYS"}) {
    EXPECT_TRUE(spell.episodes[0].hasValue(name)) << name;
  }
  EXPECT_TRUE(spell.episodes[1].hasValue("DISMETH"));
  EXPECT_EQ(spell.valueOr("NEOCARE", "(absent)"), "");
  EXPECT_EQ(spell.valueOr("EpiDur"), "0");
  EXPECT_EQ(spell.valueOr("SpellReportingEpiDur"), "0");  // CLASSPAT is empty, not 1
  EXPECT_EQ(spell.ensureArray("Diagnosis"), TextList{""});
  EXPECT_EQ(spell.ensureArray("UnbundledHRG"), TextList{"UA01A"});
  EXPECT_FALSE(spell.hasValue("PDiag"));
}

TEST_F(SpellSummaryStepTest, WithoutEpisodesOrBindingsItFillsNothing) {
  EXPECT_FALSE(step.run(spell));
  EXPECT_EQ(describe(spell.errors),
            std::vector<std::string>{"SPELL|Zero episode spell||1|0"});
  EXPECT_TRUE(spell.values.empty());

  Spell other;
  other.episodes.resize(1);
  SpellSummaryStep unbound;
  EXPECT_FALSE(unbound.run(other));
  EXPECT_TRUE(other.values.empty());
  EXPECT_TRUE(other.errors.empty());
  StepTables noPnco;
  noPnco.list("ProcHier", {});
  noPnco.list("DiagHier", {});
  EXPECT_FALSE(testing::rebind(unbound, noPnco.data));
}

}  // namespace
}  // namespace marrowby
