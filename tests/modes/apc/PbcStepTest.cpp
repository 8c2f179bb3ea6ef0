#include "modes/apc/PbcStep.h"

#include <gtest/gtest.h>

#include "support/StepTables.h"

namespace marrowby {
namespace {

using testing::StepTables;

class PbcStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tables.trigger("PBC1", "ICD", "A01", "07A");
    tables.trigger("PBC1", "ICD", "B02", "09C", "",
                   tables.rule("Never", RuleType::DataItemInList, "Diagnosis", {"ZZZ"}));
  }
  StepTables tables;
};

TEST_F(PbcStepTest, EpisodeReadsFirstDiagnosis) {
  const PbcStep step(PbcStep::Source::FirstDiagnosis, tables.engine(), tables.data);
  ASSERT_TRUE(step.bound());
  struct Case {
    std::vector<std::string> diagnoses;
    bool answer;
    const char* pbc;
  };
  const Case cases[] = {
      {{"A01", "B02"}, true, "PBC07A"},
      {{"B02", "A01"}, true, "PBC02U1"},  // a trigger code whose entry fails
      {{"C03"}, true, "PBC02U1"},         // no trigger code
      {{}, false, "PBC02U1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pbc);
    Episode episode;
    episode.arrays["Diagnosis"] = c.diagnoses;
    EXPECT_EQ(step.run(episode), c.answer);
    EXPECT_EQ(episode.values["PBC"], c.pbc);
  }
}

TEST_F(PbcStepTest, PbcAlreadyPresentIsKept) {
  const PbcStep step(PbcStep::Source::FirstDiagnosis, tables.engine(), tables.data);
  ASSERT_TRUE(step.bound());
  Episode episode;
  episode.values["PBC"] = "PBCOLD";
  episode.arrays["Diagnosis"] = {"A01"};
  EXPECT_TRUE(step.run(episode));
  EXPECT_EQ(episode.values["PBC"], "PBCOLD");
}

TEST_F(PbcStepTest, SpellReadsPDiagCreatedEmptyWhenAbsent) {
  const PbcStep step(PbcStep::Source::PDiag, tables.engine(), tables.data);
  ASSERT_TRUE(step.bound());

  Spell grouped;
  grouped.values["PDiag"] = "A01";
  grouped.arrays["Diagnosis"] = {"C03"};  // not what the spell instance reads
  EXPECT_TRUE(step.run(grouped));
  EXPECT_EQ(grouped.values["PBC"], "PBC07A");

  Spell withoutPDiag;
  withoutPDiag.arrays["Diagnosis"] = {"A01"};
  EXPECT_FALSE(step.run(withoutPDiag));
  EXPECT_EQ(withoutPDiag.values, (ValueMap{{"PBC", "PBC02U1"}, {"PDiag", ""}}));
}

TEST_F(PbcStepTest, UnboundStillWritesUngroupedPbc) {
  StepTables empty;
  const PbcStep step(PbcStep::Source::FirstDiagnosis, empty.engine(), empty.data);
  EXPECT_FALSE(step.bound());
  Episode episode;
  episode.arrays["Diagnosis"] = {"A01"};
  EXPECT_FALSE(step.run(episode));
  EXPECT_EQ(episode.values["PBC"], "PBC02U1");
}

}  // namespace
}  // namespace marrowby
