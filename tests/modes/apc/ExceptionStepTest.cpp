#include "modes/apc/ExceptionStep.h"

#include <gtest/gtest.h>

#include "support/Rebind.h"
#include "support/StepTables.h"

namespace marrowby {
namespace {

using testing::describe;
using testing::StepTables;

TEST(ExceptionStepTest, MatchWritesExceptHrgAndAUHrgRaisesTheEpisodeError) {
  struct Case {
    const char* hrg;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"WA14Z", {}},
      {"UZ01Z", {"EPISODE|Global exception grouped to chaper U||1|0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hrg);
    StepTables tables;
    tables.trigger("Core5", "Default", "0", c.hrg, "",
                   tables.rule("Old", RuleType::DataItemInList, "Age", {"99"}));
    ExceptionStep step;
    ASSERT_TRUE(testing::rebind(step, tables.engine(), tables.data));

    Episode matching;
    matching.values["Age"] = "99";
    EXPECT_TRUE(step.run(matching));
    EXPECT_EQ(matching.values["ExceptHRG"], c.hrg);
    EXPECT_EQ(describe(matching.errors), c.errors);

    Episode other;
    other.values["Age"] = "40";
    EXPECT_TRUE(step.run(other));
    EXPECT_FALSE(other.hasValue("ExceptHRG"));
    EXPECT_TRUE(other.errors.empty());
  }
}

TEST(ExceptionStepTest, MissingDefaultCodeBindsAndMatchesNothing) {
  StepTables tables;
  tables.triggerType("Core5", "Default");
  ExceptionStep step;
  ASSERT_TRUE(testing::rebind(step, tables.engine(), tables.data));
  Episode episode;
  EXPECT_TRUE(step.run(episode));
  EXPECT_TRUE(episode.values.empty());
}

TEST(ExceptionStepTest, UnboundWithoutTriggerType) {
  StepTables tables;
  tables.trigger("Core5", "ICD", "0", "WA14Z");
  ExceptionStep step;
  EXPECT_FALSE(testing::rebind(step, tables.engine(), tables.data));
  Episode episode;
  EXPECT_FALSE(step.run(episode));
  EXPECT_TRUE(episode.values.empty());
}

}  // namespace
}  // namespace marrowby
