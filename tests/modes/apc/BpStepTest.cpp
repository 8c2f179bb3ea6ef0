// The BP step alone: the HRG as trigger code under "ABP1"/"HRG7", its gate, and no HRG.
#include "modes/apc/BpStep.h"

#include <gtest/gtest.h>

#include "support/GateText.h"
#include "support/Rebind.h"
#include "support/StepTables.h"

namespace marrowby {
namespace {

using testing::StepTables;

TEST(BpStep, AppendsTheCodeListedForTheHrg) {
  StepTables tables;
  tables.trigger("ABP1", "HRG7", "AB12C", "BP01");
  BpStep step;
  ASSERT_TRUE(testing::rebind(step, tables.engine(), tables.data));

  Episode episode;
  episode.setValue("HRG", "AB12C");
  episode.setArray("BP", {"BP00"});
  EXPECT_TRUE(step.run(episode));
  EXPECT_EQ(episode.ensureArray("BP"), (TextList{"BP00", "BP01"}));
  EXPECT_EQ(testing::gateText(episode), "HRG7@0");

  Episode other;
  other.setValue("HRG", "ZZ99Z");
  EXPECT_TRUE(step.run(other));
  EXPECT_FALSE(other.hasArray("BP"));
  EXPECT_EQ(testing::gateText(other), "HRG7@0");
}

TEST(BpStep, NoHrgMeansNoLookup) {
  StepTables tables;
  tables.trigger("ABP1", "HRG7", "", "BP01");
  BpStep step;
  Episode episode;
  EXPECT_FALSE(step.run(episode));
  ASSERT_TRUE(testing::rebind(step, tables.engine(), tables.data));
  EXPECT_TRUE(step.run(episode));
  EXPECT_EQ(episode.valueOr("HRG", "(absent)"), "");  // created empty
  EXPECT_FALSE(episode.hasArray("BP"));
  EXPECT_EQ(testing::gateText(episode), "@");

  StepTables missing;
  EXPECT_FALSE(testing::rebind(step, missing.engine(), missing.data));
}

}  // namespace
}  // namespace marrowby
