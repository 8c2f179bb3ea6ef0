#include "rules/ProcedureCombinationStep.h"

#include <gtest/gtest.h>

#include "RuleFixture.h"
#include "model/ItemNames.h"
#include "support/GateText.h"
#include "support/Rebind.h"

namespace marrowby::testing {
namespace {

class ProcedureCombinationStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    addSupplementaryLists(data_);
    const CodeList* b = addList(data_, "B", {{"B", -1}});
    data_.rules["Fails"] = rule({condition(RuleType::DataItemInList, "Age", nullptr)});
    data_.rules["WithB"] = rule({condition(RuleType::DataItemInList, "Procedure", b)});
    data_.rules["NextB"] = rule({condition(RuleType::NextDataItemInList, "Procedure", b)});
    data_.rules["Holds"] = rule({});
    data_.combinations["A"] = {{"Y", data_.findRule("Fails")}, {"X", data_.findRule("WithB")},
                               {"V", data_.findRule("Holds")}};
    data_.combinations["B"] = {{"W", data_.findRule("Holds")}};
    data_.combinations["N"] = {{"X", data_.findRule("NextB")}};
    data_.combinations["C"] = {{"Y", data_.findRule("Fails")}};
    ASSERT_TRUE(testing::rebind(engine_, data_));
    ASSERT_TRUE(testing::rebind(deletion_, engine_.supplementary()));
    ASSERT_TRUE(testing::rebind(step_, data_, engine_, deletion_));
  }

  ReferenceData data_;
  RuleEngine engine_;
  CodeDeleteLogic deletion_;
  ProcedureCombinationStep step_;
};

TEST_F(ProcedureCombinationStepTest, CombinesInArrayOrder) {
  struct Case {
    const char* name;
    TextList procedures;
    TextList expected;
    const char* position;  // the gate position afterwards
  };
  const Case cases[] = {
      {"first holding entry combines and consumes", texts({"A", "B"}), texts({"X", ""}), "0"},
      {"consumed code is not combined again", texts({"B", "A", "B"}), texts({"W", "X", ""}), "1"},
      {"rule reads the gate position", texts({"Q", "N", "B"}), texts({"Q", "X", ""}), "1"},
      {"no entry holds: unchanged, position written", texts({"C", "P"}), texts({"C", "P"}), "0"},
      {"code without entries", texts({"P", "Q"}), texts({"P", "Q"}), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Episode record;
    record.setArray(item::Procedure, c.procedures);
    EXPECT_TRUE(step_.run(record));
    EXPECT_EQ(record.arrays.at("Procedure"), c.expected);
    EXPECT_EQ(testing::gateText(record), std::string("Procedure@") + (c.position ? c.position : ""));
  }
}

TEST_F(ProcedureCombinationStepTest, AbsentProcedureIsCreated) {
  Episode record;
  EXPECT_TRUE(step_.run(record));
  EXPECT_EQ(record.arrays, (ArrayMap{{"Procedure", {}}}));
  EXPECT_TRUE(record.values.empty());
  EXPECT_EQ(testing::gateText(record), "Procedure@");
}

TEST_F(ProcedureCombinationStepTest, NotReadyLeavesTheRecordAlone) {
  // Its code deletion has no supplementary codes.
  const CodeDeleteLogic notReady;
  ProcedureCombinationStep step;
  EXPECT_FALSE(testing::rebind(step, data_, engine_, notReady));
  Episode record;
  EXPECT_FALSE(step.run(record));
  EXPECT_TRUE(record.arrays.empty());
  EXPECT_TRUE(record.values.empty());
}

}  // namespace
}  // namespace marrowby::testing
