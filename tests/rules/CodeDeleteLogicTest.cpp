#include "rules/CodeDeleteLogic.h"

#include <gtest/gtest.h>

#include <string>

#include "RuleFixture.h"
#include "support/Rebind.h"

namespace marrowby::testing {
namespace {

// Y1, Y2 (Approach) and Z1, S2, S3, S2b (Site) are supplementary; M1 starts nested runs.
class CodeDeleteLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    addSupplementaryLists(data_);
    addList(data_, "YP2P3", {{"Y1", -1}, {"P2", -1}, {"P3", -1}});
    addList(data_, "P2", {{"P2", -1}});
    addList(data_, "P3", {{"P3", -1}});
    addList(data_, "P2P3", {{"P2", -1}, {"P3", -1}});
    addList(data_, "Z1", {{"Z1", -1}});
    addList(data_, "Nest", {{"M1", 1}, {"S2", 2}, {"S3", 3}});
    ASSERT_TRUE(testing::rebind(deletion_, SupplementaryCodes(data_)));
  }

  const CodeList* list(const std::string& name) const {
    return name.empty() ? nullptr : data_.findList(name);
  }

  static std::string bits(const PositionMarks& marks) {
    std::string text;
    for (std::size_t i = 0; i < marks.size(); ++i) text += marks.test(i) ? '1' : '0';
    return text;
  }

  ReferenceData data_;
  CodeDeleteLogic deletion_;
};

struct MarkCase {
  const char* name;
  RuleType type;
  const char* dataItem;
  const char* list;
  int32_t first;
  int32_t last;
  int16_t threshold;
  std::vector<std::string> procedures;
  std::size_t p;
  MarkingMode mode;
  const char* expected;  // one digit per element, 1 = marked
};

constexpr MarkingMode kUnbundling = MarkingMode::Unbundling;
constexpr MarkingMode kCombination = MarkingMode::Combination;

const MarkCase kMarkCases[] = {
    // In-list: unbundling takes listed codes up to the first listed main code and its tail.
    {"in-list unbundling", RuleType::DataItemInList, "Procedure", "YP2P3", 1, 5, 0,
     {"P1", "Y1", "P2", "Z1", "P3"}, 0, kUnbundling, "01110"},
    {"in-list combination marks every listed code", RuleType::DataItemInList, "Procedure", "YP2P3",
     1, 5, 0, {"P1", "Y1", "P2", "Z1", "P3"}, 0, kCombination, "01101"},
    {"in-list tail runs past the last position", RuleType::DataItemInList, "Procedure", "P2", 1, 2,
     0, {"P1", "P2", "Y1", "Z1", "P4"}, 0, kUnbundling, "01110"},
    {"in-list tail ends at an empty element", RuleType::DataItemInList, "Procedure", "P2", 1, 3, 0,
     {"P2", "", "Y1"}, 0, kUnbundling, "100"},
    {"in-list passes over positions before the window", RuleType::DataItemInList, "Procedure", "P2",
     2, 3, 0, {"P2", "P1", "P2"}, 0, kUnbundling, "001"},
    {"in-list window 2..5 unbundling", RuleType::DataItemInList, "Procedure", "P3", 2, 5, 0,
     {"P1", "P2", "P3", "Y1", "P4"}, 0, kUnbundling, "00110"},
    {"in-list window 2..5 combination", RuleType::DataItemInList, "Procedure", "P2P3", 2, 5, 0,
     {"P1", "P2", "P3", "Y1", "P4"}, 0, kCombination, "01100"},
    {"in-list unbundling stops after the first main code", RuleType::DataItemInList, "Procedure",
     "P2P3", 1, 5, 0, {"P2", "P3"}, 0, kUnbundling, "10"},
    {"in-list without list", RuleType::DataItemInList, "Procedure", "", 1, 5, 0, {"P2", "Y1"}, 0,
     kUnbundling, "00"},
    // Nested runs: only the run in progress at the end is marked.
    {"nested unbundling marks the run", RuleType::NestedDataItemInList, "Procedure", "Nest", 1, 24,
     3, {"P9", "M1", "S2", "Y1"}, 0, kUnbundling, "0111"},
    {"nested combination marks value 2 only", RuleType::NestedDataItemInList, "Procedure", "Nest",
     1, 24, 3, {"P9", "M1", "S2", "Y1", "S3"}, 0, kCombination, "01100"},
    {"nested broken run is dropped", RuleType::NestedDataItemInList, "Procedure", "Nest", 1, 24, 3,
     {"M1", "S2", "P9"}, 0, kUnbundling, "000"},
    {"nested empty element breaks the run", RuleType::NestedDataItemInList, "Procedure", "Nest", 1,
     24, 3, {"M1", "", "S2"}, 0, kUnbundling, "000"},
    {"nested later run", RuleType::NestedDataItemInList, "Procedure", "Nest", 1, 24, 3,
     {"M1", "P9", "M1", "S2"}, 0, kUnbundling, "0011"},
    {"nested threshold 1 stops at the start", RuleType::NestedDataItemInList, "Procedure", "Nest", 1,
     24, 1, {"M1", "S2"}, 0, kUnbundling, "10"},
    {"nested threshold 0 stops after one element", RuleType::NestedDataItemInList, "Procedure",
     "Nest", 1, 24, 0, {"P9", "M1"}, 0, kUnbundling, "00"},
    {"nested window", RuleType::NestedDataItemInList, "Procedure", "Nest", 2, 3, 3,
     {"M1", "M1", "S2", "S3"}, 0, kUnbundling, "0110"},
    // Relative.
    {"relative unbundling marks the first supplementary", RuleType::RelDataItemInList, "Procedure",
     "Z1", 1, 1, 0, {"P1", "Y1", "Z1"}, 0, kUnbundling, "010"},
    {"relative unbundling main code after p", RuleType::RelDataItemInList, "Procedure", "Z1", 1, 1,
     0, {"P1", "P2"}, 0, kUnbundling, "00"},
    {"relative combination marks the listed supplementary", RuleType::RelDataItemInList,
     "Procedure", "Z1", 1, 1, 0, {"P1", "Y1", "Z1", "P2"}, 0, kCombination, "0010"},
    {"relative combination stops at a main code", RuleType::RelDataItemInList, "Procedure", "P2", 1,
     1, 0, {"P1", "Y1", "Z1", "P2"}, 0, kCombination, "0000"},
    {"relative combination stops at an empty element", RuleType::RelDataItemInList, "Procedure",
     "Z1", 1, 1, 0, {"P1", "", "Z1"}, 0, kCombination, "000"},
    {"relative from position 1", RuleType::RelDataItemInList, "Procedure", "Z1", 1, 1, 0,
     {"Z1", "P1", "Z1"}, 1, kCombination, "001"},
    {"relative with p past the array", RuleType::RelDataItemInList, "Procedure", "Z1", 1, 1, 0,
     {"Z1"}, 7, kUnbundling, "0"},
    // Next code.
    {"next unbundling", RuleType::NextDataItemInList, "Procedure", "Z1", 1, 1, 0, {"P1", "P2"}, 0,
     kUnbundling, "01"},
    {"next combination unlisted", RuleType::NextDataItemInList, "Procedure", "Z1", 1, 1, 0,
     {"P1", "P2"}, 0, kCombination, "00"},
    {"next combination listed", RuleType::NextDataItemInList, "Procedure", "Z1", 1, 1, 0,
     {"P1", "Z1"}, 0, kCombination, "01"},
    {"next at the last position", RuleType::NextDataItemInList, "Procedure", "Z1", 1, 1, 0,
     {"P1", "Z1"}, 1, kUnbundling, "00"},
    // Types without a marking rule, and conditions on other items.
    {"all-codes marks nothing", RuleType::AllDataItemInList, "Procedure", "P2", 1, 24, 0,
     {"P2", "P2"}, 0, kCombination, "00"},
    {"true marks nothing", RuleType::True, "Procedure", "P2", 1, 24, 0, {"P2", "Y1"}, 0,
     kUnbundling, "00"},
    {"sum marks nothing", RuleType::SumListValues, "Procedure", "P2", 1, 24, 0, {"P2", "Y1"}, 0,
     kUnbundling, "00"},
    {"distinct sum marks nothing", RuleType::SumDistinctValues, "Procedure", "P2", 1, 24, 0,
     {"P2", "Y1"}, 0, kCombination, "00"},
    {"DGVP type marks nothing", RuleType::DGVPInList, "Procedure", "P2", 1, 24, 0, {"P2", "Y1"}, 0,
     kUnbundling, "00"},
    {"nested DGVP type marks nothing", RuleType::NestedDGVPInList, "Procedure", "P2", 1, 24, 0,
     {"P2", "Y1"}, 0, kUnbundling, "00"},
    {"other data item", RuleType::DataItemInList, "ProcedureOld", "P2", 1, 24, 0, {"P2", "Y1"}, 0,
     kUnbundling, "00"},
};

TEST_F(CodeDeleteLogicTest, MarkingRules) {
  for (const MarkCase& c : kMarkCases) {
    SCOPED_TRACE(c.name);
    const RuleDefinition r =
        rule({condition(c.type, c.dataItem, list(c.list), c.first, c.last, c.threshold)});
    PositionMarks marks(c.procedures.size());
    deletion_.markRuleCodes(c.p, r, c.procedures, marks, c.mode);
    EXPECT_EQ(bits(marks), c.expected);
  }
}

TEST_F(CodeDeleteLogicTest, MarksOfAllConditionsAdd) {
  const RuleDefinition r = rule({condition(RuleType::NextDataItemInList, "Procedure", nullptr),
                                 condition(RuleType::DataItemInList, "Diagnosis", list("P3")),
                                 condition(RuleType::DataItemInList, "Procedure", list("P3"))});
  const TextList procedures = texts({"P1", "P2", "P3"});
  PositionMarks marks(3);
  marks.set(0);  // earlier marks stay
  deletion_.markRuleCodes(0, r, procedures, marks, kUnbundling);
  EXPECT_EQ(bits(marks), "111");
}

TEST_F(CodeDeleteLogicTest, DeletionTakesTheTriggerCodeAndItsTrail) {
  struct Case {
    const char* name;
    RuleDefinition gate;
    RuleDefinition entry;
    TextList procedures;
    std::size_t p;
    TextList expected;
  };
  const Case cases[] = {
      {"trailing supplementary codes", rule({}), rule({condition(RuleType::True, "Diagnosis", nullptr)}),
       texts({"P1", "Y1", "Z1", "P2", "P3"}), 0, texts({"", "", "", "P2", "P3"})},
      {"empty element passed over", rule({}), rule({}), texts({"P1", "Y1", "Z1", "", "P2", "P3"}), 0,
       texts({"", "", "", "", "P2", "P3"})},
      {"gate rule marks in unbundling mode",
       rule({condition(RuleType::DataItemInList, "Procedure", list("P3"), 2, 5)}), rule({}),
       texts({"P1", "P2", "P3", "Y1", "P4"}), 0, texts({"", "P2", "", "", "P4"})},
      {"entry rule marks too", rule({}),
       rule({condition(RuleType::NextDataItemInList, "Procedure", nullptr)}),
       texts({"P0", "P1", "P2", "P3"}), 1, texts({"P0", "", "", "P3"})},
      {"trigger at the last position", rule({}), rule({}), texts({"P1", "P2"}), 1,
       texts({"P1", ""})},
      {"position past the array", rule({}), rule({}), texts({"P1", "Y1"}), 5, texts({"P1", "Y1"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trigger trigger;
    trigger.gateRule = &c.gate;
    trigger.entries.push_back({"AB01C", "", &c.entry});
    const TriggerMatch match{&trigger, &trigger.entries[0]};
    TextList procedures = c.procedures;
    deletion_.deleteMatchedCodes(c.p, match, procedures);
    EXPECT_EQ(procedures, c.expected);
  }
}

TEST_F(CodeDeleteLogicTest, UnboundDeletesNothing) {
  CodeDeleteLogic unprepared;
  ReferenceData noLists;
  EXPECT_FALSE(testing::rebind(unprepared, SupplementaryCodes(noLists)));
  EXPECT_FALSE(unprepared.bound());
  TextList procedures = texts({"P1", "Y1"});
  unprepared.deleteMatchedCodes(0, TriggerMatch{}, procedures);
  EXPECT_EQ(procedures, texts({"P1", "Y1"}));
}

TEST_F(CodeDeleteLogicTest, SupplementaryExcludesTheEmptyText) {
  EXPECT_FALSE(deletion_.isSupplementary(""));
  EXPECT_TRUE(deletion_.isSupplementary("Y1"));
  EXPECT_TRUE(deletion_.isSupplementary("Z1"));
  EXPECT_FALSE(deletion_.isSupplementary("P1"));
}

TEST_F(CodeDeleteLogicTest, BlankMarkedKeepsPositions) {
  TextList procedures = texts({"P1", "P2", "P3"});
  PositionMarks marks(2);
  marks.set(1);
  CodeDeleteLogic::blankMarked(procedures, marks);
  EXPECT_EQ(procedures, texts({"P1", "", "P3"}));
}

}  // namespace
}  // namespace marrowby::testing
