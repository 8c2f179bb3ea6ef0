// The unbundling step alone, over hand-built sections: the order of groups A and B around the
// "TRETSPEF" HRG, first-section-wins, counted HRGs, "UZ01Z" entries, code deletion and binding.
#include "modes/apc/UnbundlingStep.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/GateText.h"
#include "support/Rebind.h"
#include "support/StepTables.h"

namespace marrowby {
namespace {

using testing::describe;
using testing::StepTables;

class UnbundlingStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tables.list("Approach", {{"Y1", -1}});
    for (const char* section : {"Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1",
                                "URadiot2", "Urehab", "URenal"}) {
      tables.triggerType(section, "OPCS");
    }
    tables.trigger("Uassess", "OPCS", "A1", "UA01A");
    tables.trigger("UChem1", "OPCS", "C1", "UC01A");
    tables.trigger("URad", "OPCS", "C1", "UR01A");
    tables.trigger("URad", "OPCS", "RD", "UR02A");
    tables.trigger("URadiot1", "OPCS", "B1", "UB01B");
    tables.trigger("URadiot2", "OPCS", "A1", "UB02B");
    tables.trigger("Urehab", "OPCS", "R1", "VC01Z");
    tables.trigger("Uassess", "OPCS", "X5", "UZ01Z", "UZ05");
    tables.trigger("Uassess", "OPCS", "X6", "UZ01Z", "UZ06");
    tables.trigger("URenal", "OPCS", "XB", "UZ01Z", "UZ05");
    tables.trigger("Uassess", "OPCS", "A1+Y", "UA02A");
    tables.trigger("UNPCC", "TRETSPEF", "199", "UN01N");
    tables.trigger("UNPCC", "TRETSPEF", "198", "UZ01Z");
  }
  bool prepare() {
    const RuleEngine& engine = tables.engine();
    testing::rebind(deletion, engine.supplementary());
    return testing::rebind(step, deletion, engine, tables.data);
  }
  const TextList& unbundled() { return episode.ensureArray("UnbundledHRG"); }

  StepTables tables;
  CodeDeleteLogic deletion;
  UnbundlingStep step;
  Episode episode;
};

TEST_F(UnbundlingStepTest, TreatmentHrgFollowsGroupAOfTheFirstProcedureAndPrecedesItsGroupB) {
  ASSERT_TRUE(prepare());
  struct Case {
    TextList procedures;
    TextList expected;
  };
  const Case cases[] = {
      // A1 is in groups A and B: group B still looks it up after the group-A match blanked it.
      {{"A1", "B1"}, {"UA01A", "UN01N", "UB02B", "UB01B"}},
      {{"B1", "A1"}, {"UN01N", "UB01B", "UA01A", "UB02B"}},
      {{}, {"UN01N"}},
      {{"", ""}, {"UN01N"}},
      // Only the first group-A section that holds a code counts, once per procedure.
      {{"C1", "C1"}, {"UC01A", "UN01N", "UC01A"}},
  };
  for (const Case& c : cases) {
    Episode e;
    e.setValue("TRETSPEF", "199");
    e.setArray("Procedure", c.procedures);
    EXPECT_TRUE(step.run(e));
    EXPECT_EQ(e.ensureArray("UnbundledHRG"), c.expected) << c.procedures.size();
  }
}

TEST_F(UnbundlingStepTest, OnlyEmptyProceduresSetTheGateFieldButNoPosition) {
  ASSERT_TRUE(prepare());
  episode.setArray("Procedure", {""});
  EXPECT_TRUE(step.run(episode));
  EXPECT_EQ(testing::gateText(episode), "Procedure@");
  EXPECT_EQ(episode.valueOr("TRETSPEF", "(absent)"), "");  // created empty
  EXPECT_FALSE(episode.hasArray("UnbundledHRG"));
}

TEST_F(UnbundlingStepTest, RehabilitationHrgCountsTheDays) {
  ASSERT_TRUE(prepare());
  const std::pair<const char*, const char*> cases[] = {
      {"12", "VC01Z*12"}, {"0", "VC01Z*1"}, {"", "VC01Z*1"}, {nullptr, "VC01Z*1"}};
  for (const auto& [days, expected] : cases) {
    Episode e;
    if (days) e.setValue("REHABILITATIONDAYS", days);
    e.setArray("Procedure", {"R1"});
    EXPECT_TRUE(step.run(e));
    EXPECT_EQ(e.ensureArray("UnbundledHRG"), TextList{expected}) << (days ? days : "absent");
  }
}

TEST_F(UnbundlingStepTest, MatchConsumesTheProcedureAndItsApproachCodes) {
  ASSERT_TRUE(prepare());
  episode.setArray("Procedure", {"RD", "Y1", "", "Y1", "P9", "Y1"});
  episode.setArray("ProcedureOld", {"old"});
  EXPECT_TRUE(step.run(episode));
  EXPECT_EQ(episode.ensureArray("Procedure"), (TextList{"", "", "", "", "P9", "Y1"}));
  EXPECT_EQ(unbundled(), TextList{"UR02A"});
  EXPECT_EQ(episode.ensureArray("ProcedureOld"), TextList{"old"});
}

TEST_F(UnbundlingStepTest, MatchedCodeWithAPlusIsKeptInTheOriginalProcedures) {
  ASSERT_TRUE(prepare());
  episode.setArray("Procedure", {"A1+Y", "Q1+"});
  EXPECT_TRUE(step.run(episode));
  EXPECT_EQ(unbundled(), TextList{"UA02A"});
  EXPECT_EQ(episode.ensureArray("ProcedureOld"), TextList{"A1+Y"});
}

TEST_F(UnbundlingStepTest, ErrorHrgsFailTheEpisodeAndOnlyGroupAReportsThem) {
  ASSERT_TRUE(prepare());
  episode.setValue("TRETSPEF", "198");
  episode.setArray("Procedure", {"X5", "XB", "X6"});
  EXPECT_FALSE(step.run(episode));
  EXPECT_EQ(unbundled(), (TextList{"UZ01Z", "UZ01Z", "UZ01Z", "UZ01Z"}));
  EXPECT_EQ(describe(episode.errors),
            (std::vector<std::string>{"Procedure|X5|0|11|0", "Procedure|X6|2|12|0"}));
}

TEST_F(UnbundlingStepTest, TreatmentErrorHrgAloneFailsTheEpisode) {
  ASSERT_TRUE(prepare());
  episode.setValue("TRETSPEF", "198");
  EXPECT_FALSE(step.run(episode));
  EXPECT_EQ(unbundled(), TextList{"UZ01Z"});
  EXPECT_TRUE(episode.errors.empty());
}

TEST_F(UnbundlingStepTest, BindingNeedsEveryProcedureSectionAndAKeyedTreatmentSection) {
  ASSERT_TRUE(prepare());
  UnbundlingStep unbound;
  EXPECT_FALSE(unbound.run(episode));

  // "UNPCC" is optional, but must be keyed by "TRETSPEF" when present.
  StepTables noTreatment;
  StepTables wrongType;
  StepTables missingSection;
  for (StepTables* t : {&noTreatment, &wrongType, &missingSection}) {
    for (const char* section : {"Uassess", "UChem1", "UChem2", "UDrugs", "URad", "URadiot1",
                                "URadiot2", "Urehab", "URenal"}) {
      if (t == &missingSection && std::string(section) == "URenal") continue;
      t->triggerType(section, "OPCS");
    }
  }
  wrongType.triggerType("UNPCC", "MAINSPEF");
  CodeDeleteLogic d;
  UnbundlingStep s;
  EXPECT_TRUE(testing::rebind(s, d, noTreatment.engine(), noTreatment.data));
  episode.setValue("TRETSPEF", "199");
  EXPECT_TRUE(s.run(episode));
  EXPECT_FALSE(testing::rebind(s, d, wrongType.engine(), wrongType.data));
  EXPECT_FALSE(testing::rebind(s, d, missingSection.engine(), missingSection.data));
}

}  // namespace
}  // namespace marrowby
