#include <gtest/gtest.h>

#include "RuleFixture.h"
#include "rules/EngineError.h"
#include "rules/RuleEngine.h"
#include "support/Rebind.h"

namespace marrowby::testing {
namespace {

class TriggerSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    addSupplementaryLists(data_);
    const CodeList* z1 = addList(data_, "Z1", {{"Z1", -1}});
    data_.rules["Holds"] = rule({});
    data_.rules["Fails"] = rule({condition(RuleType::DataItemInList, "Age", nullptr)});
    data_.rules["Raises"] = rule({condition(RuleType::DGVPInList, "Procedure", nullptr)});
    data_.rules["NextZ1"] = rule({condition(RuleType::NextDataItemInList, "Procedure", z1)});
    data_.rules["AnyZ1"] = rule({condition(RuleType::DataItemInList, "Procedure", z1)});
    ASSERT_TRUE(testing::rebind(engine_, data_));
  }

  const RuleDefinition* r(const char* name) const { return data_.findRule(name); }
  Trigger trigger(const char* gate, std::initializer_list<std::pair<const char*, const char*>> entries) {
    Trigger t;
    t.gateRule = r(gate);
    for (const auto& [entryRule, hrg] : entries) t.entries.push_back({hrg, "UZ" + std::string(hrg), r(entryRule)});
    return t;
  }

  ReferenceData data_;
  RuleEngine engine_;
};

TEST_F(TriggerSelectionTest, FileOrderDecides) {
  struct Case {
    const char* name;
    TriggerList list;
    const char* hrg;  // nullptr: no match
    std::size_t triggerIndex;
  };
  const Case cases[] = {
      {"gate fails although the entry holds", {trigger("Fails", {{"Holds", "A1"}})}, nullptr, 0},
      {"later gate after failing entries",
       {trigger("Holds", {{"Fails", "A1"}, {"Fails", "A2"}}), trigger("Holds", {{"Holds", "B1"}})},
       "B1", 1},
      {"first holding entry of the gate", {trigger("Holds", {{"Fails", "A1"}, {"Holds", "A2"}, {"Holds", "A3"}})},
       "A2", 0},
      {"first holding gate wins", {trigger("Holds", {{"Holds", "A1"}}), trigger("Holds", {{"Holds", "B1"}})},
       "A1", 0},
      {"null rules never hold", {trigger("Missing", {{"Holds", "A1"}}), trigger("Holds", {{"Missing", "B1"}})},
       nullptr, 0},
      {"empty list", {}, nullptr, 0},
      {"trigger without entries", {trigger("Holds", {})}, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Episode record;
    static const Trigger staleTrigger;
    static const TriggerEntry staleEntry;
    TriggerMatch match{&staleTrigger, &staleEntry};  // an earlier match is cleared
    const bool found = engine_.findTrigger(record, &c.list, match, false);
    if (!c.hrg) {
      EXPECT_FALSE(found);
      EXPECT_EQ(match.trigger, nullptr);
      EXPECT_EQ(match.entry, nullptr);
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(match.trigger, &c.list[c.triggerIndex]);
    EXPECT_EQ(match.entry->hrg, c.hrg);
    EXPECT_EQ(match.entry->errorCode, "UZ" + std::string(c.hrg));
  }
}

TEST_F(TriggerSelectionTest, NullListClearsTheMatch) {
  Episode record;
  const TriggerList list{trigger("Holds", {{"Holds", "A1"}})};
  TriggerMatch match{&list[0], &list[0].entries[0]};
  EXPECT_FALSE(engine_.findTrigger(record, nullptr, match, false));
  EXPECT_FALSE(match.matched());
  EXPECT_EQ(match.trigger, nullptr);
}

TEST_F(TriggerSelectionTest, EntryRulesReadTheGateTheCallerWrote) {
  const TriggerList list{trigger("Holds", {{"NextZ1", "N1"}})};
  TriggerMatch match;
  Episode record = makeRecord({{{"GateTriggerField", "Procedure"}, {"GateTriggerPos", "0"}},
                               {{"Procedure", {"P1", "Z1"}}}});
  EXPECT_TRUE(engine_.findTrigger(record, &list, match, false));
  record.setValue("GateTriggerPos", "1");
  EXPECT_FALSE(engine_.findTrigger(record, &list, match, false));
  record.setValue("GateTriggerField", "Diagnosis");
  record.setValue("GateTriggerPos", "0");
  EXPECT_FALSE(engine_.findTrigger(record, &list, match, false));
}

TEST_F(TriggerSelectionTest, ExcludeDgvpReachesGateAndEntryRules) {
  Episode record = makeRecord({{{"DGVP", "Z1"}}, {{"Procedure", {"Z1"}}}});
  TriggerMatch match;
  const TriggerList gated{trigger("AnyZ1", {{"Holds", "G1"}})};
  EXPECT_TRUE(engine_.findTrigger(record, &gated, match, false));
  EXPECT_FALSE(engine_.findTrigger(record, &gated, match, true));
  const TriggerList entry{trigger("Holds", {{"AnyZ1", "E1"}})};
  EXPECT_TRUE(engine_.findTrigger(record, &entry, match, false));
  EXPECT_FALSE(engine_.findTrigger(record, &entry, match, true));
}

TEST_F(TriggerSelectionTest, EngineErrorsPassThrough) {
  Episode record;
  TriggerMatch match;
  const TriggerList list{trigger("Holds", {{"Raises", "A1"}})};
  EXPECT_THROW(engine_.findTrigger(record, &list, match, false), EngineError);
  // A gate that fails first never reaches the raising rule.
  const TriggerList skipped{trigger("Fails", {{"Raises", "A1"}}), trigger("Holds", {{"Holds", "B1"}})};
  EXPECT_TRUE(engine_.findTrigger(record, &skipped, match, false));
  EXPECT_EQ(match.entry->hrg, "B1");
}

}  // namespace
}  // namespace marrowby::testing
