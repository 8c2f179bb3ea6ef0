#include "modes/apc/TraumaStep.h"

#include <gtest/gtest.h>

#include "support/GateText.h"
#include "support/Rebind.h"
#include "support/StepTables.h"

namespace marrowby {
namespace {

using testing::StepTables;

class TraumaStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tables.list("MTPH", {{"T1", 2}, {"T2", 4}, {"T3", 4}, {"TN", -1}});
    tables.trigger("Core4", "ICD", "S72", "VA01A");
    tables.trigger("Core4", "OPCS", "T2", "VA02B");
    ASSERT_TRUE(testing::rebind(step, tables.engine(), tables.data));
  }
  StepTables tables;
  TraumaStep step;
  Episode episode;
};

TEST_F(TraumaStepTest, TraumaDiagnosisWithoutMtphProcedure) {
  episode.arrays["Diagnosis"] = {"S72"};
  episode.arrays["Procedure"] = {"X1", "TN"};
  EXPECT_TRUE(step.run(episode));
  EXPECT_EQ(episode.values, (ValueMap{{"TraumaHRG", "VA01A"}}));
  EXPECT_EQ(testing::gateText(episode), "Diagnosis@0");
}

TEST_F(TraumaStepTest, EarlierOfEqualRanksRefinesTheHrg) {
  episode.arrays["Diagnosis"] = {"S72"};
  episode.arrays["Procedure"] = {"T1", "X1", "T2", "T3"};
  EXPECT_TRUE(step.run(episode));
  EXPECT_EQ(episode.values["DomTraumaProcedure"], "T2");
  EXPECT_EQ(testing::gateText(episode), "Procedure@2");
  EXPECT_EQ(episode.values["TraumaHRG"], "VA02B");
}

TEST_F(TraumaStepTest, DominantProcedureWithoutMatchKeepsDiagnosisHrgAndProcedureGate) {
  episode.arrays["Diagnosis"] = {"S72"};
  episode.arrays["Procedure"] = {"T3", "T1"};
  EXPECT_TRUE(step.run(episode));
  EXPECT_EQ(episode.values["DomTraumaProcedure"], "T3");
  EXPECT_EQ(testing::gateText(episode), "Procedure@0");
  EXPECT_EQ(episode.values["TraumaHRG"], "VA01A");
}

TEST_F(TraumaStepTest, NonTraumaDiagnosisWritesOnlyTheGate) {
  episode.values["TraumaHRG"] = "OLD";
  episode.arrays["Diagnosis"] = {"A01"};
  EXPECT_TRUE(step.run(episode));
  EXPECT_EQ(episode.values, (ValueMap{{"TraumaHRG", "OLD"}}));
  EXPECT_EQ(testing::gateText(episode), "Diagnosis@0");
  EXPECT_FALSE(episode.hasArray("Procedure"));
}

TEST_F(TraumaStepTest, NoDiagnosisWritesNothing) {
  episode.arrays["Procedure"] = {"T2"};
  EXPECT_FALSE(step.run(episode));
  EXPECT_TRUE(episode.values.empty());
}

TEST(TraumaStepBinding, NeedsBothTriggerTypesAndMtph) {
  struct Case {
    bool icd, opcs, mtph;
  };
  for (const Case c : {Case{true, true, false}, Case{true, false, true}, Case{false, true, true}}) {
    StepTables tables;
    if (c.icd) tables.triggerType("Core4", "ICD");
    if (c.opcs) tables.triggerType("Core4", "OPCS");
    if (c.mtph) tables.list("MTPH", {});
    TraumaStep step;
    EXPECT_FALSE(testing::rebind(step, tables.engine(), tables.data));
    Episode episode;
    episode.arrays["Diagnosis"] = {"S72"};
    EXPECT_FALSE(step.run(episode));
    EXPECT_TRUE(episode.values.empty());
  }
}

}  // namespace
}  // namespace marrowby
