#include "modes/apc/DiagnosisHrgStep.h"

#include <gtest/gtest.h>

#include "support/GateText.h"
#include "support/Rebind.h"
#include "support/StepTables.h"

namespace marrowby {
namespace {

using testing::describe;
using testing::StepTables;

TEST(DiagnosisHrgStepTest, PrimaryDiagnosisOpensTriggerWithGateOnFirstPosition) {
  // The entry rule reads the code after the gate position: it holds only for a B02 in second place.
  StepTables tables;
  tables.trigger("Core1", "ICD", "A01", tables.always(),
                 {{"AA01A", "", tables.rule("NextB02", RuleType::NextDataItemInList, "Diagnosis",
                                            {"B02"})},
                  {"AA01B", "", tables.always()}});
  DiagnosisHrgStep step;
  ASSERT_TRUE(testing::rebind(step, tables.engine(), tables.data));

  Episode withB02;
  withB02.arrays["Diagnosis"] = {"A01", "B02"};
  EXPECT_TRUE(step.run(withB02));
  EXPECT_EQ(withB02.values["DiagHRG"], "AA01A");
  EXPECT_EQ(testing::gateText(withB02), "Diagnosis@0");
  EXPECT_FALSE(withB02.hasValue("HRG_ERROR"));
  EXPECT_TRUE(withB02.errors.empty());

  Episode withC03;
  withC03.arrays["Diagnosis"] = {"A01", "C03"};
  EXPECT_TRUE(step.run(withC03));
  EXPECT_EQ(withC03.values["DiagHRG"], "AA01B");
}

TEST(DiagnosisHrgStepTest, DiagHrgAlreadyPresentIsKept) {
  StepTables tables;
  tables.trigger("Core1", "ICD", "A01", "AA01A");
  DiagnosisHrgStep step;
  ASSERT_TRUE(testing::rebind(step, tables.engine(), tables.data));
  Episode episode;
  episode.values["DiagHRG"] = "FROMREQUEST";
  episode.arrays["Diagnosis"] = {"A01"};
  EXPECT_TRUE(step.run(episode));
  EXPECT_EQ(episode.values["DiagHRG"], "FROMREQUEST");
}

TEST(DiagnosisHrgStepTest, UEntriesWriteErrorCodeAndPrimaryDiagnosisErrors) {
  struct Case {
    const char* hrg;
    const char* errorCode;
    const char* hrgError;  // nullptr: not written
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"UZ01Z", "UZ01", "UZ01", {"Diagnosis|A01|0|4|0"}},
      {"UZ01Z", "UZ02", "UZ02", {"Diagnosis|A01|0|5|0"}},
      {"UZ01Z", "UZ03", "UZ03", {"Diagnosis|A01|0|17|0"}},
      {"UZ01Z", "UZ04", "UZ04", {"Diagnosis|A01|0|18|0"}},
      {"UZ01Z", "UZ15", "UZ15", {"Diagnosis|A01|0|19|0"}},
      {"UZ01Z", "UZ05", "UZ05", {}},  // a procedure code raises nothing here
      {"U", "", "", {}},
      {"AA01A", "UZ01", nullptr, {}},  // only a "U" HRG counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hrg) + "/" + c.errorCode);
    StepTables tables;
    tables.trigger("Core1", "ICD", "A01", c.hrg, c.errorCode);
    DiagnosisHrgStep step;
    ASSERT_TRUE(testing::rebind(step, tables.engine(), tables.data));
    Episode episode;
    episode.arrays["Diagnosis"] = {"A01", "B02"};
    EXPECT_TRUE(step.run(episode));
    EXPECT_EQ(episode.values["DiagHRG"], c.hrg);
    if (c.hrgError == nullptr) {
      EXPECT_FALSE(episode.hasValue("HRG_ERROR"));
    } else {
      EXPECT_EQ(episode.values["HRG_ERROR"], c.hrgError);
    }
    EXPECT_EQ(describe(episode.errors), c.errors);
  }
}

TEST(DiagnosisHrgStepTest, HrgErrorIsOverwritten) {
  StepTables tables;
  tables.trigger("Core1", "ICD", "A01", "UZ01Z", "UZ02");
  DiagnosisHrgStep step;
  ASSERT_TRUE(testing::rebind(step, tables.engine(), tables.data));
  Episode episode;
  episode.values["HRG_ERROR"] = "OLD";
  episode.arrays["Diagnosis"] = {"A01"};
  step.run(episode);
  EXPECT_EQ(episode.values["HRG_ERROR"], "UZ02");
}

TEST(DiagnosisHrgStepTest, UnknownCodeWritesOnlyTheGate) {
  StepTables tables;
  tables.trigger("Core1", "ICD", "A01", "AA01A");
  DiagnosisHrgStep step;
  ASSERT_TRUE(testing::rebind(step, tables.engine(), tables.data));
  Episode episode;
  episode.arrays["Diagnosis"] = {"Z99"};
  EXPECT_TRUE(step.run(episode));
  EXPECT_TRUE(episode.values.empty());
  EXPECT_EQ(testing::gateText(episode), "Diagnosis@0");
}

TEST(DiagnosisHrgStepTest, NoDiagnosisAnswersFalseAndCreatesTheListEmpty) {
  StepTables tables;
  tables.trigger("Core1", "ICD", "A01", "AA01A");
  DiagnosisHrgStep step;
  ASSERT_TRUE(testing::rebind(step, tables.engine(), tables.data));
  Episode episode;
  EXPECT_FALSE(step.run(episode));
  EXPECT_TRUE(episode.values.empty());
  EXPECT_EQ(episode.arrays, (ArrayMap{{"Diagnosis", {}}}));
}

TEST(DiagnosisHrgStepTest, UnboundWithoutSection) {
  StepTables tables;
  tables.triggerType("Core1", "OPCS");
  DiagnosisHrgStep step;
  EXPECT_FALSE(testing::rebind(step, tables.engine(), tables.data));
  Episode episode;
  episode.arrays["Diagnosis"] = {"A01"};
  EXPECT_FALSE(step.run(episode));
  EXPECT_TRUE(episode.values.empty());

  DiagnosisHrgStep neverPrepared;
  EXPECT_FALSE(neverPrepared.run(episode));
}

}  // namespace
}  // namespace marrowby
