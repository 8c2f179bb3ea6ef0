#include "modes/common/ProcedureHrgStep.h"

#include <gtest/gtest.h>

#include "model/ItemNames.h"
#include "modes/common/StepItems.h"
#include "support/GateText.h"
#include "support/Rebind.h"
#include "support/StepTables.h"

namespace marrowby {
namespace {

using testing::describe;
using testing::StepTables;

class ProcedureHrgStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tables.list("ProcHier", {{"P1", 3}, {"P2", 5}, {"P3", 5}, {"PN", -1}});
  }
  bool prepare() { return testing::rebind(step, tables.engine(), tables.data); }

  StepTables tables;
  ProcedureHrgStep step;
  Episode episode;
};

TEST_F(ProcedureHrgStepTest, EarlierOfEqualRanksIsDominantAndSetAsideByEntryRules) {
  // The first entry asks for P2 among the procedures: with the dominant P2 set aside once it fails,
  // so the step must have selected with excludeDGVP on.
  tables.trigger("Core1", "OPCS", "P2", tables.always(),
                 {{"AA01A", "", tables.rule("HasP2", RuleType::DataItemInList, "Procedure", {"P2"})},
                  {"AA02B", "", tables.always()}});
  ASSERT_TRUE(prepare());
  episode.arrays["Procedure"] = {"X9", "P1", "P2", "P3", "PN"};

  EXPECT_TRUE(step.run(episode));
  EXPECT_EQ(episode.values["DGVP"], "P2");
  EXPECT_EQ(testing::gateText(episode), "Procedure@2");
  EXPECT_EQ(episode.values["ProcHRG"], "AA02B");
  EXPECT_TRUE(episode.errors.empty());
}

TEST_F(ProcedureHrgStepTest, RepeatedDominantCodeCountsOnceSetAside) {
  tables.trigger("Core1", "OPCS", "P2", tables.always(),
                 {{"AA01A", "", tables.rule("HasP2", RuleType::DataItemInList, "Procedure", {"P2"})},
                  {"AA02B", "", tables.always()}});
  ASSERT_TRUE(prepare());
  episode.arrays["Procedure"] = {"P2", "P2"};

  EXPECT_TRUE(step.run(episode));
  EXPECT_EQ(testing::gateText(episode), "Procedure@0");
  EXPECT_EQ(episode.values["ProcHRG"], "AA01A");
}

TEST_F(ProcedureHrgStepTest, NoRankedProcedureWritesNothing) {
  tables.trigger("Core1", "OPCS", "PN", "AA01A");
  ASSERT_TRUE(prepare());
  writeGate(episode, item::Diagnosis, 0);
  episode.arrays["Procedure"] = {"X9", "PN", ""};

  EXPECT_FALSE(step.run(episode));
  EXPECT_FALSE(episode.hasValue("DGVP"));
  EXPECT_FALSE(episode.hasValue("ProcHRG"));
  EXPECT_EQ(testing::gateText(episode), "Diagnosis@0");
}

TEST_F(ProcedureHrgStepTest, AbsentProcedureListIsCreatedEmpty) {
  tables.triggerType("Core1", "OPCS");
  ASSERT_TRUE(prepare());
  EXPECT_FALSE(step.run(episode));
  ASSERT_TRUE(episode.hasArray("Procedure"));
  EXPECT_TRUE(episode.arrays["Procedure"].empty());
}

TEST_F(ProcedureHrgStepTest, DominantCodeWithoutTriggerKeepsGateAndEarlierProcHrg) {
  tables.triggerType("Core1", "OPCS");
  ASSERT_TRUE(prepare());
  episode.values["ProcHRG"] = "OLD";
  episode.arrays["Procedure"] = {"P1"};

  EXPECT_FALSE(step.run(episode));
  EXPECT_EQ(episode.values["DGVP"], "P1");
  EXPECT_EQ(testing::gateText(episode), "Procedure@0");
  EXPECT_EQ(episode.values["ProcHRG"], "OLD");
}

TEST_F(ProcedureHrgStepTest, MatchReplacesEarlierProcHrg) {
  tables.trigger("Core1", "OPCS", "P1", "AA01A");
  ASSERT_TRUE(prepare());
  episode.values["ProcHRG"] = "OLD";
  episode.arrays["Procedure"] = {"P1"};
  EXPECT_TRUE(step.run(episode));
  EXPECT_EQ(episode.values["ProcHRG"], "AA01A");
}

TEST_F(ProcedureHrgStepTest, NoMatchingEntryAnswersFalse) {
  tables.trigger("Core1", "OPCS", "P1", "AA01A", "",
                 tables.rule("Never", RuleType::DataItemInList, "Procedure", {"ZZZ"}));
  ASSERT_TRUE(prepare());
  episode.arrays["Procedure"] = {"P1"};
  EXPECT_FALSE(step.run(episode));
  EXPECT_EQ(episode.values["DGVP"], "P1");
  EXPECT_FALSE(episode.hasValue("ProcHRG"));
}

TEST_F(ProcedureHrgStepTest, ProcedureErrorsFollowTheEntry) {
  struct Case {
    const char* hrg;
    const char* errorCode;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"UZ01Z", "UZ05", {"Procedure|P1|1|11|0"}},
      {"UZ01Z", "UZ06", {"Procedure|P1|1|12|0"}},
      {"AB12C", "UZ05", {"Procedure|P1|1|11|0"}},  // an error code beginning "UZ" suffices
      {"UZ01Z", "UZ07", {}},
      {"UZ01Z", "", {}},
      {"AB12C", "XZ05", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hrg) + "/" + c.errorCode);
    StepTables own;
    own.list("ProcHier", {{"P1", 3}});
    own.trigger("Core1", "OPCS", "P1", c.hrg, c.errorCode);
    ProcedureHrgStep fresh;
    ASSERT_TRUE(testing::rebind(fresh, own.engine(), own.data));
    Episode record;
    record.arrays["Procedure"] = {"X9", "P1"};
    EXPECT_TRUE(fresh.run(record));
    EXPECT_EQ(record.values["ProcHRG"], c.hrg);
    EXPECT_EQ(describe(record.errors), c.errors);
  }
}

TEST_F(ProcedureHrgStepTest, UnboundWithoutProcHierOrSection) {
  StepTables noList;
  noList.triggerType("Core1", "OPCS");
  ProcedureHrgStep withoutList;
  EXPECT_FALSE(testing::rebind(withoutList, noList.engine(), noList.data));

  ASSERT_FALSE(prepare());  // no "Core1"/"OPCS" here
  EXPECT_FALSE(step.bound());
  episode.arrays["Procedure"] = {"P1"};
  EXPECT_FALSE(step.run(episode));
  EXPECT_TRUE(episode.values.empty());
}

}  // namespace
}  // namespace marrowby
