#include "rules/RuleEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RuleFixture.h"
#include "model/ItemNames.h"
#include "rules/EngineError.h"
#include "rules/Gate.h"
#include "support/Rebind.h"

namespace marrowby::testing {
namespace {

class RuleEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    addSupplementaryLists(data_);
    addList(data_, "DiagAC", {{"A01", -1}, {"C03", -1}});
    addList(data_, "P1", {{"P1", -1}});
    addList(data_, "Nest", {{"M1", 1}, {"S2", 2}, {"S3", 3}, {"Y2", 2}});
    addList(data_, "Vals", {{"A", 2}, {"B", 2}, {"N", -1}});
    addList(data_, "Z1", {{"Z1", -1}});
    addList(data_, "P2", {{"P2", -1}});
    addList(data_, "Ages", {{"40", -1}});
    addList(data_, "Empty", {{"", -1}});
    ASSERT_TRUE(testing::rebind(engine_, data_));
  }

  const CodeList* list(const std::string& name) const {
    return name.empty() ? nullptr : data_.findList(name);
  }

  ReferenceData data_;
  RuleEngine engine_;
};

struct ConditionCase {
  const char* name;
  RuleType type;
  const char* dataItem;
  const char* list;  // "" for a condition without list
  int32_t first;
  int32_t last;
  int16_t threshold;
  RecordRows record;
  bool excludeDGVP;
  bool expected;
};

using V = std::vector<std::pair<std::string, std::string>>;
using A = std::vector<std::pair<std::string, std::vector<std::string>>>;
constexpr bool kPlain = false;
constexpr bool kExclude = true;

// Gate values pointing at position 0 of "Procedure".
const V kGate0 = {{"GateTriggerField", "Procedure"}, {"GateTriggerPos", "0"}};

const ConditionCase kConditionCases[] = {
    // In-list test.
    {"window 2..2 misses", RuleType::DataItemInList, "Diagnosis", "DiagAC", 2, 2, 0,
     {{}, {{"Diagnosis", {"A01", "B02", "C03"}}}}, kPlain, false},
    {"window 1..3 holds", RuleType::DataItemInList, "Diagnosis", "DiagAC", 1, 3, 0,
     {{}, {{"Diagnosis", {"A01", "B02", "C03"}}}}, kPlain, true},
    {"window 3..1 is empty", RuleType::DataItemInList, "Diagnosis", "DiagAC", 3, 1, 0,
     {{}, {{"Diagnosis", {"A01", "B02", "C03"}}}}, kPlain, false},
    {"first position 0 behaves as 1", RuleType::DataItemInList, "Diagnosis", "DiagAC", 0, 1, 0,
     {{}, {{"Diagnosis", {"A01"}}}}, kPlain, true},
    {"negative first position behaves as 1", RuleType::DataItemInList, "Diagnosis", "DiagAC",
     -2147483647 - 1, 1, 0, {{}, {{"Diagnosis", {"A01"}}}}, kPlain, true},
    {"last position past the array", RuleType::DataItemInList, "Diagnosis", "DiagAC", 3,
     2147483647, 0, {{}, {{"Diagnosis", {"A01", "B02", "C03"}}}}, kPlain, true},
    {"absent array", RuleType::DataItemInList, "Diagnosis", "DiagAC", 1, 3, 0, {}, kPlain, false},
    {"scalar listed", RuleType::DataItemInList, "Age", "Ages", 1, 1, 0, {{{"Age", "40"}}, {}},
     kPlain, true},
    {"scalar unlisted", RuleType::DataItemInList, "Age", "Ages", 1, 1, 0, {{{"Age", "41"}}, {}},
     kPlain, false},
    {"scalar absent", RuleType::DataItemInList, "Age", "Ages", 1, 1, 0, {}, kPlain, false},
    {"unregistered name", RuleType::DataItemInList, "PINV", "Ages", 1, 1, 0,
     {{{"PINV", "40"}}, {{"PINV", {"40"}}}}, kPlain, false},
    {"condition without list lists nothing", RuleType::DataItemInList, "Diagnosis", "", 1, 3, 0,
     {{}, {{"Diagnosis", {"A01", ""}}}}, kPlain, false},
    {"empty code listed", RuleType::DataItemInList, "Diagnosis", "Empty", 1, 3, 0,
     {{}, {{"Diagnosis", {"A01", ""}}}}, kPlain, true},
    // DGVP-aware window test.
    {"DGVP set aside", RuleType::DataItemInList, "Procedure", "P1", 1, 24, 0,
     {{{"DGVP", "P1"}}, {{"Procedure", {"P1", "P2"}}}}, kExclude, false},
    {"second DGVP counts", RuleType::DataItemInList, "Procedure", "P1", 1, 24, 0,
     {{{"DGVP", "P1"}}, {{"Procedure", {"P1", "P1"}}}}, kExclude, true},
    {"DGVP not set aside without flag", RuleType::DataItemInList, "Procedure", "P1", 1, 24, 0,
     {{{"DGVP", "P1"}}, {{"Procedure", {"P1", "P2"}}}}, kPlain, true},
    {"DGVP aside only for procedure arrays", RuleType::DataItemInList, "Diagnosis", "P1", 1, 24,
     0, {{{"DGVP", "P1"}}, {{"Diagnosis", {"P1"}}}}, kExclude, true},
    {"DGVP aside on ProcedureOld", RuleType::DataItemInList, "ProcedureOld", "P1", 1, 24, 0,
     {{{"DGVP", "P1"}}, {{"ProcedureOld", {"P1"}}}}, kExclude, false},
    {"DGVP set aside within the window", RuleType::DataItemInList, "Procedure", "P1", 2,
     24, 0, {{{"DGVP", "P1"}}, {{"Procedure", {"P1", "P1"}}}}, kExclude, false},
    // All-codes test.
    {"all-codes falls back to Old", RuleType::AllDataItemInList, "Procedure", "P1", 1, 24, 0,
     {{}, {{"Procedure", {"P9", ""}}, {"ProcedureOld", {"P9", "P1"}}}}, kPlain, true},
    {"all-codes Old keeps the window", RuleType::AllDataItemInList, "Procedure", "P1", 1, 1, 0,
     {{}, {{"Procedure", {"P9"}}, {"ProcedureOld", {"P9", "P1"}}}}, kPlain, false},
    {"all-codes needs the array itself", RuleType::AllDataItemInList, "Procedure", "P1", 1, 24, 0,
     {{}, {{"ProcedureOld", {"P1"}}}}, kPlain, false},
    {"all-codes without Old", RuleType::AllDataItemInList, "Procedure", "P1", 1, 24, 0,
     {{}, {{"Procedure", {"P9"}}}}, kPlain, false},
    {"all-codes DGVP-aware on Old", RuleType::AllDataItemInList, "Procedure", "P1", 1, 24, 0,
     {{{"DGVP", "P1"}}, {{"Procedure", {""}}, {"ProcedureOld", {"P1"}}}}, kExclude, false},
    {"all-codes on a scalar is the in-list test", RuleType::AllDataItemInList, "Age", "Ages", 1,
     1, 0, {{{"Age", "40"}}, {}}, kPlain, true},
    // Sum and distinct-sum tests.
    {"sum 2+2 reaches 3", RuleType::SumListValues, "Diagnosis", "Vals", 1, 24, 3,
     {{}, {{"Diagnosis", {"A", "X", "B"}}}}, kPlain, true},
    {"sum of a repeated code", RuleType::SumListValues, "Diagnosis", "Vals", 1, 24, 4,
     {{}, {{"Diagnosis", {"A", "A"}}}}, kPlain, true},
    {"listed code without value lowers the sum", RuleType::SumListValues, "Diagnosis", "Vals", 1,
     24, 4, {{}, {{"Diagnosis", {"A", "B", "N"}}}}, kPlain, false},
    {"sum over the window only", RuleType::SumListValues, "Diagnosis", "Vals", 2, 2, 3,
     {{}, {{"Diagnosis", {"A", "B"}}}}, kPlain, false},
    {"negative threshold over nothing", RuleType::SumListValues, "Diagnosis", "Vals", 1, 24, -1,
     {{}, {{"Diagnosis", {}}}}, kPlain, true},
    {"sum needs the array", RuleType::SumListValues, "Diagnosis", "Vals", 1, 24, -1, {}, kPlain,
     false},
    {"sum reads unregistered arrays", RuleType::SumListValues, "PINV", "Vals", 1, 24, 2,
     {{}, {{"PINV", {"A"}}}}, kPlain, true},
    {"distinct sum counts a code once", RuleType::SumDistinctValues, "Diagnosis", "Vals", 1, 24, 3,
     {{}, {{"Diagnosis", {"A", "A"}}}}, kPlain, false},
    {"distinct sum of two codes", RuleType::SumDistinctValues, "Diagnosis", "Vals", 1, 24, 4,
     {{}, {{"Diagnosis", {"A", "B", "A", "B"}}}}, kPlain, true},
    // Nested-run test (S2, S3, Y2 supplementary; M1 main).
    {"run 1,2,3", RuleType::NestedDataItemInList, "Procedure", "Nest", 1, 24, 3,
     {{}, {{"Procedure", {"M1", "S2", "S3"}}}}, kPlain, true},
    {"run broken by a main code", RuleType::NestedDataItemInList, "Procedure", "Nest", 1, 24, 3,
     {{}, {{"Procedure", {"M1", "S2", "P9", "S3"}}}}, kPlain, false},
    {"repeated value empties the run", RuleType::NestedDataItemInList, "Procedure", "Nest", 1, 24,
     3, {{}, {{"Procedure", {"M1", "S2", "Y2", "S3"}}}}, kPlain, false},
    {"unlisted supplementary and empty pass", RuleType::NestedDataItemInList, "Procedure", "Nest",
     1, 24, 3, {{}, {{"Procedure", {"M1", "Y1", "", "S2", "Z1", "S3"}}}}, kPlain, true},
    {"run restarts at a later 1", RuleType::NestedDataItemInList, "Procedure", "Nest", 1, 24, 2,
     {{}, {{"Procedure", {"S2", "M1", "P9", "M1", "S2"}}}}, kPlain, true},
    {"run cut by the window", RuleType::NestedDataItemInList, "Procedure", "Nest", 1, 2, 3,
     {{}, {{"Procedure", {"M1", "S2", "S3"}}}}, kPlain, false},
    {"value above the threshold is ignored", RuleType::NestedDataItemInList, "Procedure", "Nest",
     1, 24, 2, {{}, {{"Procedure", {"M1", "S3", "S2"}}}}, kPlain, true},
    {"threshold 0 holds at the first element", RuleType::NestedDataItemInList, "Procedure", "Nest",
     1, 24, 0, {{}, {{"Procedure", {"P9"}}}}, kPlain, true},
    {"threshold 0 over an empty window", RuleType::NestedDataItemInList, "Procedure", "Nest", 2,
     24, 0, {{}, {{"Procedure", {"P9"}}}}, kPlain, false},
    {"nested run without array", RuleType::NestedDataItemInList, "Procedure", "Nest", 1, 24, 0, {},
     kPlain, false},
    {"DGVP-aware: dominant start passed over", RuleType::NestedDataItemInList, "Procedure", "Nest",
     1, 24, 2, {{{"DGVP", "M1"}}, {{"Procedure", {"M1", "S2"}}}}, kExclude, false},
    {"DGVP-aware: second start counts", RuleType::NestedDataItemInList, "Procedure", "Nest", 1,
     24, 2, {{{"DGVP", "M1"}}, {{"Procedure", {"M1", "M1", "S2"}}}}, kExclude, true},
    {"DGVP-aware: main code keeps the set", RuleType::NestedDataItemInList, "Procedure", "Nest", 1,
     24, 3, {{{"DGVP", "Q"}}, {{"Procedure", {"M1", "S2", "P9", "M1", "S3"}}}}, kExclude, true},
    {"plain: main code empties the set", RuleType::NestedDataItemInList, "Procedure", "Nest", 1,
     24, 3, {{{"DGVP", "Q"}}, {{"Procedure", {"M1", "S2", "P9", "M1", "S3"}}}}, kPlain, false},
    {"DGVP-aware: skipped element is not counted at threshold 0", RuleType::NestedDataItemInList,
     "Procedure", "Nest", 1, 1, 0, {{{"DGVP", "P9"}}, {{"Procedure", {"P9"}}}}, kExclude, false},
    {"DGVP-aware: repeated value still empties", RuleType::NestedDataItemInList, "Procedure",
     "Nest", 1, 24, 3, {{{"DGVP", "Q"}}, {{"Procedure", {"M1", "S2", "Y2", "S3"}}}}, kExclude,
     false},
    // Relative test (Y1, Z1 supplementary).
    {"relative: listed supplementary after the gate", RuleType::RelDataItemInList, "Procedure",
     "Z1", 1, 1, 0, {kGate0, {{"Procedure", {"P1", "Y1", "Z1", "P2"}}}}, kPlain, true},
    {"relative: walk ends at a main code", RuleType::RelDataItemInList, "Procedure", "P2", 1, 1, 0,
     {kGate0, {{"Procedure", {"P1", "Y1", "Z1", "P2"}}}}, kPlain, false},
    {"relative: empty element is passed over", RuleType::RelDataItemInList, "Procedure", "Z1", 1,
     1, 0, {kGate0, {{"Procedure", {"P1", "", "Z1"}}}}, kPlain, true},
    {"relative: end of array", RuleType::RelDataItemInList, "Procedure", "Z1", 1, 1, 0,
     {kGate0, {{"Procedure", {"P1", "Y1"}}}}, kPlain, false},
    {"relative: gate in another array", RuleType::RelDataItemInList, "Procedure", "Z1", 1, 1, 0,
     {{{"GateTriggerField", "Diagnosis"}, {"GateTriggerPos", "x"}}, {{"Procedure", {"P1", "Z1"}}}},
     kPlain, false},
    {"relative: negative position walks from the start", RuleType::RelDataItemInList, "Procedure",
     "Z1", 1, 1, 0, {{{"GateTriggerField", "Procedure"}, {"GateTriggerPos", "-1"}},
                     {{"Procedure", {"Z1"}}}}, kPlain, true},
    {"relative: leading blanks and trailing text", RuleType::RelDataItemInList, "Procedure", "Z1",
     1, 1, 0, {{{"GateTriggerField", "Procedure"}, {"GateTriggerPos", "  +0abc"}},
               {{"Procedure", {"P1", "Z1"}}}}, kPlain, true},
    {"relative: scalar item", RuleType::RelDataItemInList, "Age", "Ages", 1, 1, 0,
     {{{"GateTriggerField", "Age"}, {"GateTriggerPos", "0"}, {"Age", "40"}}, {{"Age", {"", "40"}}}},
     kPlain, false},
    // Next-code test.
    {"next: listed code after the gate", RuleType::NextDataItemInList, "Procedure", "P2", 1, 1, 0,
     {kGate0, {{"Procedure", {"P1", "P2"}}}}, kPlain, true},
    {"next: only the next position", RuleType::NextDataItemInList, "Procedure", "P2", 1, 1, 0,
     {kGate0, {{"Procedure", {"P1", "Y1", "P2"}}}}, kPlain, false},
    {"next: gate at the last position", RuleType::NextDataItemInList, "Procedure", "P2", 1, 1, 0,
     {{{"GateTriggerField", "Procedure"}, {"GateTriggerPos", "1"}}, {{"Procedure", {"P1", "P2"}}}},
     kPlain, false},
    {"next: largest position", RuleType::NextDataItemInList, "Procedure", "P2", 1, 1, 0,
     {{{"GateTriggerField", "Procedure"}, {"GateTriggerPos", "2147483647"}},
      {{"Procedure", {"P1", "P2"}}}}, kPlain, false},
    {"next: gate in another array", RuleType::NextDataItemInList, "Procedure", "P2", 1, 1, 0,
     {{{"GateTriggerField", "Diagnosis"}, {"GateTriggerPos", "0"}}, {{"Procedure", {"P1", "P2"}}}},
     kPlain, false},
    {"true holds on an empty record", RuleType::True, "Nothing", "", 1, 1, 0, {}, kPlain, true},
};

TEST_F(RuleEngineTest, ConditionTable) {
  for (const ConditionCase& c : kConditionCases) {
    SCOPED_TRACE(c.name);
    Episode record = makeRecord(c.record);
    const RuleCondition cond =
        condition(c.type, c.dataItem, list(c.list), c.first, c.last, c.threshold);
    EXPECT_EQ(engine_.evaluateCondition(record, cond, c.excludeDGVP), c.expected);
  }
}

TEST_F(RuleEngineTest, StoredKindIsUsedAndNoneIsLookedUp) {
  Episode record = makeRecord({{{"Age", "40"}}, {{"Age", {"40"}}}});
  RuleCondition cond = condition(RuleType::DataItemInList, "Age", list("Ages"));
  EXPECT_TRUE(engine_.evaluateCondition(record, cond, false));
  cond.kind = DataItemKind::Array;  // the loader's kind wins over the registry
  cond.lastPosition = 1;
  record.setValue("Age", "41");
  EXPECT_TRUE(engine_.evaluateCondition(record, cond, false));
}

TEST_F(RuleEngineTest, DistinctSumBeyondTheInlineSet) {
  CodeList& many = data_.lists["Many"];
  std::vector<std::string> codes;
  for (int i = 0; i < 200; ++i) {
    codes.push_back("C" + std::to_string(i));
    many.set(codes.back(), 1);
  }
  codes.insert(codes.end(), codes.begin(), codes.begin() + 50);  // repeats count once
  Episode record = makeRecord({{}, {{"Diagnosis", codes}}});
  EXPECT_TRUE(engine_.evaluateCondition(
      record, condition(RuleType::SumDistinctValues, "Diagnosis", &many, 1, 1000, 200), false));
  EXPECT_FALSE(engine_.evaluateCondition(
      record, condition(RuleType::SumDistinctValues, "Diagnosis", &many, 1, 1000, 201), false));
}

TEST_F(RuleEngineTest, NestedRunBeyondTheInlineSet) {
  CodeList& deep = data_.lists["Deep"];
  CodeList& site = data_.lists["Site"];
  std::vector<std::string> run{"START"};
  deep.set("START", 1);
  for (int v = 2; v <= 100; ++v) {
    run.push_back("S" + std::to_string(v) + "x");
    deep.set(run.back(), v);
    site.set(run.back(), -1);
  }
  Episode record = makeRecord({{}, {{"Procedure", run}}});
  EXPECT_TRUE(engine_.evaluateCondition(
      record, condition(RuleType::NestedDataItemInList, "Procedure", &deep, 1, 1000, 100), false));
  EXPECT_FALSE(engine_.evaluateCondition(
      record, condition(RuleType::NestedDataItemInList, "Procedure", &deep, 1, 1000, 101), false));
}

// The engine creates only "DGVP", empty, and only when a DGVP-aware test reads it; the gate is
// read and never created.
TEST_F(RuleEngineTest, OnlyAnAbsentDgvpIsCreatedWhenRead) {
  {
    Episode record = makeRecord({{}, {{"Procedure", {"P1"}}}});
    EXPECT_TRUE(engine_.evaluateCondition(
        record, condition(RuleType::DataItemInList, "Procedure", list("P1")), true));
    EXPECT_EQ(record.values, (ValueMap{{"DGVP", ""}}));
  }
  {
    Episode record;  // no array: the DGVP-aware tests never start
    EXPECT_FALSE(engine_.evaluateCondition(
        record, condition(RuleType::DataItemInList, "Procedure", list("P1")), true));
    EXPECT_FALSE(engine_.evaluateCondition(
        record, condition(RuleType::NestedDataItemInList, "Procedure", list("Nest")), true));
    EXPECT_TRUE(record.values.empty());
  }
  {
    Episode record = makeRecord({{}, {{"Procedure", {"P9"}}}});
    EXPECT_FALSE(engine_.evaluateCondition(
        record, condition(RuleType::NestedDataItemInList, "Procedure", nullptr, 1, 24, 1),
        true));
    EXPECT_EQ(record.values, (ValueMap{{"DGVP", ""}}));
  }
  {
    Episode record = makeRecord({{{"GateTriggerField", "Diagnosis"}}, {{"Procedure", {"P1"}}}});
    EXPECT_FALSE(engine_.evaluateCondition(
        record, condition(RuleType::RelDataItemInList, "Procedure", list("P1")), false));
    EXPECT_FALSE(record.hasValue(item::GateTriggerPos));
  }
  for (RuleType type : {RuleType::RelDataItemInList, RuleType::NextDataItemInList}) {
    Episode record = makeRecord({{}, {{"Procedure", {"P1", "Z1"}}}});
    EXPECT_FALSE(engine_.evaluateCondition(record, condition(type, "Procedure", list("Z1")), false));
    EXPECT_TRUE(record.values.empty());
    // An absent or empty position is no gate: the condition fails instead of raising, whether the
    // field came from the request or from a step that wrote no position.
    record.setValue(item::GateTriggerField, "Procedure");
    EXPECT_FALSE(engine_.evaluateCondition(record, condition(type, "Procedure", list("Z1")), false));
    record.setValue(item::GateTriggerPos, "");
    EXPECT_FALSE(engine_.evaluateCondition(record, condition(type, "Procedure", list("Z1")), false));
    EXPECT_EQ(record.values,
              (ValueMap{{"GateTriggerField", "Procedure"}, {"GateTriggerPos", ""}}));
    Episode written = makeRecord({{}, {{"Procedure", {"P1", "Z1"}}}});
    writeGateField(written, item::Procedure);
    EXPECT_FALSE(engine_.evaluateCondition(written, condition(type, "Procedure", list("Z1")), false));
    EXPECT_TRUE(written.values.empty());
  }
}

// A gate written by a step is read as written and takes the place of texts a request sent; a part
// not yet written is still read from those texts.
TEST_F(RuleEngineTest, AWrittenGateTakesThePlaceOfTheRequestsTexts) {
  const RuleCondition next = condition(RuleType::NextDataItemInList, "Procedure", list("P2"));
  Episode record = makeRecord({{{"GateTriggerField", "Diagnosis"}, {"GateTriggerPos", "abc"}},
                               {{"Procedure", {"P1", "P2", "P3"}}}});
  EXPECT_FALSE(engine_.evaluateCondition(record, next, false));  // names another array
  writeGateField(record, item::Procedure);
  EXPECT_THROW(engine_.evaluateCondition(record, next, false), EngineError);  // the request's text
  writeGatePosition(record, 0);
  EXPECT_TRUE(engine_.evaluateCondition(record, next, false));
  writeGate(record, item::Procedure, 1);
  EXPECT_FALSE(engine_.evaluateCondition(record, next, false));
  writeGate(record, item::Diagnosis, 0);
  EXPECT_FALSE(engine_.evaluateCondition(record, next, false));
  // The texts themselves are left as the request sent them.
  EXPECT_EQ(record.valueOr(item::GateTriggerPos), "abc");
}

TEST_F(RuleEngineTest, UnreadableGatePositionRaises) {
  for (const char* position : {"abc", " ", "+", "-x1", "2147483648", "-2147483649",
                               "99999999999999999999999999"}) {
    for (RuleType type : {RuleType::RelDataItemInList, RuleType::NextDataItemInList}) {
      SCOPED_TRACE(position);
      Episode record = makeRecord(
          {{{"GateTriggerField", "Procedure"}, {"GateTriggerPos", position}}, {{"Procedure", {"P1"}}}});
      EXPECT_THROW(engine_.evaluateCondition(record, condition(type, "Procedure", list("P1")), false),
                   EngineError);
    }
  }
  Episode record = makeRecord(
      {{{"GateTriggerField", "Procedure"}, {"GateTriggerPos", "-2147483648"}}, {{"Procedure", {"P1"}}}});
  EXPECT_FALSE(engine_.evaluateCondition(
      record, condition(RuleType::NextDataItemInList, "Procedure", list("P1")), false));
}

TEST_F(RuleEngineTest, DgvpRuleTypesRaise) {
  Episode record;
  for (RuleType type : {RuleType::DGVPInList, RuleType::NestedDGVPInList}) {
    for (bool exclude : {false, true}) {
      EXPECT_THROW(engine_.evaluateCondition(record, condition(type, "Procedure", list("P1")), exclude),
                   EngineError);
    }
  }
}

TEST_F(RuleEngineTest, RuleIsTheConjunctionOfItsConditionsInOrder) {
  Episode record = makeRecord({{{"Age", "40"}}, {}});
  EXPECT_FALSE(engine_.evaluateRule(record, nullptr, false));
  const RuleDefinition empty;
  EXPECT_TRUE(engine_.evaluateRule(record, &empty, false));
  const RuleDefinition holds = rule({condition(RuleType::True, "", nullptr),
                                     condition(RuleType::DataItemInList, "Age", list("Ages"))});
  EXPECT_TRUE(engine_.evaluateRule(record, &holds, false));
  // The first failing condition ends the evaluation: the raising one is never reached.
  const RuleDefinition fails = rule({condition(RuleType::DataItemInList, "Age", list("P1")),
                                     condition(RuleType::DGVPInList, "Procedure", nullptr)});
  EXPECT_FALSE(engine_.evaluateRule(record, &fails, false));
  const RuleDefinition raises = rule({condition(RuleType::True, "", nullptr),
                                      condition(RuleType::DGVPInList, "Procedure", nullptr)});
  EXPECT_THROW(engine_.evaluateRule(record, &raises, false), EngineError);
}

TEST_F(RuleEngineTest, SupplementaryCodes) {
  EXPECT_TRUE(engine_.isSupplementary(""));
  EXPECT_TRUE(engine_.isSupplementary("Y1"));
  EXPECT_TRUE(engine_.isSupplementary("Z1"));
  EXPECT_FALSE(engine_.isSupplementary("y1"));
  EXPECT_FALSE(engine_.isSupplementary("P1"));
}

TEST(RuleEnginePrepare, NeedsApproachAndSite) {
  ReferenceData data;
  RuleEngine engine;
  data.lists["Approach"];
  EXPECT_FALSE(testing::rebind(engine, data));
  data.lists["Site"];
  EXPECT_TRUE(testing::rebind(engine, data));
}

}  // namespace
}  // namespace marrowby::testing
