// Conditions with extreme positions and thresholds over arrays of every shape: evaluation either
// answers or raises EngineError, and code deletion keeps the array's length and only blanks.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "RuleFixture.h"
#include "rules/CodeDeleteLogic.h"
#include "rules/EngineError.h"
#include "support/Rebind.h"

namespace marrowby::testing {
namespace {

TEST(RuleRobustness, ExtremeConditionsOverRandomArrays) {
  ReferenceData data;
  addSupplementaryLists(data);
  const CodeList* codes = addList(data, "Codes", {{"M1", 1}, {"S2", 2}, {"S3", 3}, {"Y1", 1},
                                                  {"P1", 2147483647}, {"", -2147483647 - 1}});
  RuleEngine engine;
  CodeDeleteLogic deletion;
  ASSERT_TRUE(testing::rebind(engine, data));
  ASSERT_TRUE(testing::rebind(deletion, engine.supplementary()));

  const char* const alphabet[] = {"M1", "S2", "S3", "Y1", "Z1", "P1", "P2", "", "m1"};
  const int32_t positions[] = {-2147483647 - 1, -1, 0, 1, 2, 5, 24, 2147483647};
  const int16_t thresholds[] = {-32768, -1, 0, 1, 2, 3, 32767};
  const char* const gatePositions[] = {"0", "3", "-1", "2147483647", "-2147483648", "", "x"};
  std::mt19937 random(20241224);
  auto pick = [&](auto& array) -> decltype(auto) {
    return array[random() % (sizeof(array) / sizeof(array[0]))];
  };

  for (int round = 0; round < 4000; ++round) {
    Episode record;
    TextList procedures(random() % 12);
    for (std::string& code : procedures) code = pick(alphabet);
    record.setArray("Procedure", procedures);
    if (random() % 2) record.setArray("ProcedureOld", procedures);
    record.setValue("DGVP", pick(alphabet));
    record.setValue("GateTriggerField", random() % 4 ? "Procedure" : "Diagnosis");
    record.setValue("GateTriggerPos", pick(gatePositions));

    const RuleType type = static_cast<RuleType>(random() % 10);
    const RuleCondition c = condition(type, "Procedure", random() % 8 ? codes : nullptr,
                                      pick(positions), pick(positions), pick(thresholds));
    for (bool exclude : {false, true}) {
      try {
        engine.evaluateCondition(record, c, exclude);
      } catch (const EngineError&) {
        // Raising is an answer too: the DGVP types and unreadable positions.
      }
    }

    const RuleDefinition r = rule({c});
    const std::size_t p = random() % (procedures.size() + 3);
    for (MarkingMode mode : {MarkingMode::Unbundling, MarkingMode::Combination}) {
      PositionMarks marks(procedures.size());
      deletion.markRuleCodes(p, r, procedures, marks, mode);
      EXPECT_EQ(marks.size(), procedures.size());
    }
    Trigger trigger;
    trigger.gateRule = &r;
    trigger.entries.push_back({"AB01Z", "", &r});
    TextList consumed = procedures;
    deletion.deleteMatchedCodes(p, TriggerMatch{&trigger, &trigger.entries[0]}, consumed);
    ASSERT_EQ(consumed.size(), procedures.size());
    for (std::size_t i = 0; i < consumed.size(); ++i) {
      EXPECT_TRUE(consumed[i].empty() || consumed[i] == procedures[i]);
    }
  }
}

}  // namespace
}  // namespace marrowby::testing
