#include "modes/apc/BurnStep.h"

#include <gtest/gtest.h>

#include "support/Rebind.h"
#include "support/StepTables.h"

namespace marrowby {
namespace {

using testing::describe;
using testing::StepTables;

// The one burn list matches on a burns diagnosis; "Core3"/"HRG6" refines by the error code "E1".
struct BurnTables {
  explicit BurnTables(const std::string& hrg, const std::string& errorCode) {
    tables.trigger("Core7", "Default", "0", hrg, errorCode,
                   tables.rule("Burns", RuleType::DataItemInList, "Diagnosis", {"T31"}));
    tables.trigger("Core3", "HRG6", "E1", "JA02B");
  }
  StepTables tables;
};

TEST(BurnStepTest, FirstMatchRefinedThroughItsErrorCode) {
  struct Case {
    const char* hrg;
    const char* errorCode;
    const char* burnHrg;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"JA01A", "E1", "JA02B", {}},
      {"JA01A", "E2", "JA01A", {}},  // no such "HRG6" code
      {"UZ01Z", "UZ15", "UZ01Z", {"Diagnosis|||19|0"}},
      {"UZ01Z", "E1", "UZ01Z", {}},  // a "U" HRG is never refined
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hrg) + "/" + c.errorCode);
    BurnTables burn(c.hrg, c.errorCode);
    BurnStep step;
    ASSERT_TRUE(testing::rebind(step, burn.tables.engine(), burn.tables.data));
    Episode episode;
    episode.arrays["Diagnosis"] = {"T31"};
    EXPECT_TRUE(step.run(episode));
    EXPECT_EQ(episode.values["BurnHRG"], c.burnHrg);
    EXPECT_EQ(describe(episode.errors), c.errors);
  }
}

TEST(BurnStepTest, NoMatchWritesNothing) {
  BurnTables burn("JA01A", "E1");
  BurnStep step;
  ASSERT_TRUE(testing::rebind(step, burn.tables.engine(), burn.tables.data));
  Episode episode;
  episode.arrays["Diagnosis"] = {"A01"};
  EXPECT_TRUE(step.run(episode));
  EXPECT_TRUE(episode.values.empty());
}

TEST(BurnStepTest, MissingDefaultCodeBindsAndMatchesNothing) {
  StepTables tables;
  tables.trigger("Core7", "Default", "1", "JA01A");
  tables.triggerType("Core3", "HRG6");
  BurnStep step;
  ASSERT_TRUE(testing::rebind(step, tables.engine(), tables.data));
  Episode episode;
  EXPECT_TRUE(step.run(episode));
  EXPECT_TRUE(episode.values.empty());
}

TEST(BurnStepTest, NeedsBothTriggerTypes) {
  StepTables withoutRefinement;
  withoutRefinement.trigger("Core7", "Default", "0", "JA01A");
  BurnStep step;
  EXPECT_FALSE(testing::rebind(step, withoutRefinement.engine(), withoutRefinement.data));
  Episode episode;
  EXPECT_TRUE(step.run(episode));
  EXPECT_TRUE(episode.values.empty());

  StepTables withoutBurns;
  withoutBurns.triggerType("Core3", "HRG6");
  EXPECT_FALSE(testing::rebind(step, withoutBurns.engine(), withoutBurns.data));
}

}  // namespace
}  // namespace marrowby
