// The palliative care step alone: its own specialty first, the "SPC3" fallback, "UZ99" as none,
// and the day count.
#include "modes/apc/SpcStep.h"

#include <gtest/gtest.h>

#include "support/Rebind.h"
#include "support/StepTables.h"

namespace marrowby {
namespace {

using testing::StepTables;

TEST(SpcStep, SpecialtyDecidesBeforeTheFallback) {
  StepTables tables;
  tables.trigger("USPC1", "TRETSPEF", "315", "SD01A");
  tables.trigger("USPC1", "TRETSPEF", "316", "UZ99");
  tables.trigger("USPC3", "SPC", "SPC3", "SD03A");
  CodeDeleteLogic deletion;
  SpcStep step;
  ASSERT_TRUE(testing::rebind(step, deletion, tables.engine(), tables.data));

  struct Case {
    const char* treatment;  // nullptr: absent
    const char* days;       // nullptr: absent
    TextList expected;
  };
  const Case cases[] = {
      {"315", "5", {"SD01A*5"}},
      {"315", "0", {"SD01A*1"}},
      {"316", "5", {}},  // "UZ99" of its own specialty: nothing, and no fallback
      {"300", nullptr, {"SD03A*1"}},
      {nullptr, "2", {"SD03A*2"}},
  };
  for (const Case& c : cases) {
    Episode episode;
    if (c.treatment) episode.setValue("TRETSPEF", c.treatment);
    if (c.days) episode.setValue("SPCDAYS", c.days);
    EXPECT_TRUE(step.run(episode));
    EXPECT_TRUE(episode.hasValue("TRETSPEF"));
    const TextList* unbundled = episode.findArray("UnbundledHRG");
    EXPECT_EQ(unbundled ? *unbundled : TextList{}, c.expected) << (c.treatment ? c.treatment : "");
    EXPECT_EQ(unbundled != nullptr, !c.expected.empty());
  }
}

TEST(SpcStep, FallbackOfNoneAppendsNothingAndUnboundAnswersFalse) {
  StepTables tables;
  tables.triggerType("USPC1", "TRETSPEF");
  tables.trigger("USPC3", "SPC", "SPC3", "UZ99");
  CodeDeleteLogic deletion;
  SpcStep step;
  Episode episode;
  EXPECT_FALSE(step.run(episode));
  ASSERT_TRUE(testing::rebind(step, deletion, tables.engine(), tables.data));
  EXPECT_TRUE(step.run(episode));
  EXPECT_FALSE(episode.hasArray("UnbundledHRG"));

  StepTables noFallback;
  noFallback.triggerType("USPC1", "TRETSPEF");
  EXPECT_FALSE(testing::rebind(step, deletion, noFallback.engine(), noFallback.data));
}

}  // namespace
}  // namespace marrowby
