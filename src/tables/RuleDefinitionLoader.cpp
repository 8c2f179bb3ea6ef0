#include "tables/RuleDefinitionLoader.h"

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "model/DataItemRegistry.h"
#include "model/Numbers.h"
#include "tables/EncryptedTableReader.h"
#include "tables/TableLoadError.h"
#include "tables/TableRows.h"

namespace marrowby {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

std::optional<RuleType> ruleTypeOf(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kRuleTypeNames); ++i) {
    if (equalIgnoringCase(name, kRuleTypeNames[i])) return static_cast<RuleType>(i);
  }
  return std::nullopt;
}

// The type of each spelling of a type name met so far, so that a row costs one lookup rather than
// a comparison without regard to case against the names. One load's: not safe to share.
class RuleTypeSpellings {
 public:
  std::optional<RuleType> typeOf(std::string_view spelling) {
    if (const int32_t* known = types_.find(spelling)) {
      if (*known < 0) return std::nullopt;
      return static_cast<RuleType>(*known);
    }
    const std::optional<RuleType> type = ruleTypeOf(spelling);
    types_.set(spelling, type ? static_cast<int32_t>(*type) : -1);
    return type;
  }

 private:
  TextIndex<int32_t> types_;  // spelling -> type, or -1 for a text that names no type
};

// The data items named so far, each kept once with its kind and id, so that a row costs one
// lookup rather than three. One load's: not safe to share.
class ConditionItems {
 public:
  struct Item {
    InternedText name;
    DataItemKind kind;
    ItemId id;
  };
  const Item& itemFor(std::string_view name) {
    if (const int32_t* known = positions_.find(name)) return items_[static_cast<std::size_t>(*known)];
    positions_.set(name, static_cast<int32_t>(items_.size()));
    return items_.emplace_back(Item{InternedText(name), DataItemRegistry::kindOf(name),
                                    DataItemRegistry::idOf(name)});
  }

 private:
  TextIndex<int32_t> positions_;  // name -> position in items_
  std::deque<Item> items_;        // a deque: an item never moves
};

// Positions and threshold of one row. Any column that is not an integer gives the whole row the
// fallback (1, 1, 0). A blank position is 1 and a blank threshold 0: each row gets fixed values
// rather than whatever an earlier row held.
void readNumbers(std::string_view first, std::string_view last, std::string_view threshold,
                 RuleCondition& condition) {
  condition.firstPosition = 1;
  condition.lastPosition = 1;
  condition.threshold = 0;
  int32_t firstValue = 1;
  int32_t lastValue = 1;
  int32_t thresholdValue = 0;
  bool good = true;
  auto convert = [&good](std::string_view text, int32_t& into) {
    if (text.empty()) return;
    std::optional<int32_t> value = parseTableInteger(text);
    if (value) {
      into = *value;
    } else {
      good = false;
    }
  };
  convert(first, firstValue);
  convert(last, lastValue);
  convert(threshold, thresholdValue);
  if (!good) return;
  condition.firstPosition = firstValue;
  condition.lastPosition = lastValue;
  // The threshold keeps the low 16 bits.
  condition.threshold = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(thresholdValue)));
}

// The rules read so far, each found by its name in a compact index while its rows are read. They
// move into the rule index in one pass when the rows end, which makes the index's room once
// rather than rehashing it as it grows. One load's: not safe to share.
class RuleCollector {
 public:
  // The rule named name, made empty when new. Valid until moveInto().
  RuleDefinition& ruleFor(std::string_view name) {
    // The rows of one rule usually come together.
    if (last_ != nullptr && name == last_->name) return last_->rule;
    if (const int32_t* known = positions_.find(name)) {
      last_ = &rules_[static_cast<std::size_t>(*known)];
    } else {
      if (rules_.size() >= static_cast<std::size_t>(INT32_MAX)) throw std::length_error("too many rules");
      positions_.set(name, static_cast<int32_t>(rules_.size()));
      last_ = &rules_.emplace_back(Named{std::string(name), RuleDefinition{}});
    }
    return last_->rule;
  }
  // Moves every rule into rules, which holds none of their names.
  void moveInto(boost::unordered_map<std::string, RuleDefinition, TextHash>& rules) {
    rules.reserve(rules.size() + rules_.size());
    for (Named& named : rules_) rules.emplace(std::move(named.name), std::move(named.rule));
    rules_.clear();
    positions_ = TextIndex<int32_t>();
    last_ = nullptr;
  }

 private:
  struct Named {
    std::string name;
    RuleDefinition rule;
  };
  TextIndex<int32_t> positions_;  // name -> position in rules_
  std::deque<Named> rules_;       // a deque: a rule never moves while rows are read
  Named* last_ = nullptr;
};

// The conditions of the rule whose rows are being read, handed to it in one piece when its run of
// rows ends: a rule's list is then made at its size once rather than grown row by row. One load's.
class ConditionRun {
 public:
  void add(RuleDefinition& rule, const RuleCondition& condition) {
    if (&rule != rule_) {
      hand();
      rule_ = &rule;
    }
    conditions_.push_back(condition);
  }
  // Appends the run's conditions to its rule. Called when the rows end, also by an error.
  void hand() {
    if (rule_ == nullptr) return;
    std::vector<RuleCondition>& into = rule_->conditions;
    if (into.empty()) into.reserve(conditions_.size());  // a rule met again grows as usual
    into.insert(into.end(), conditions_.begin(), conditions_.end());
    conditions_.clear();
    rule_ = nullptr;
  }

 private:
  RuleDefinition* rule_ = nullptr;
  std::vector<RuleCondition> conditions_;  // reused from rule to rule
};

}  // namespace

Status loadRuleDefinitions(ReferenceData& data, const std::string& path, const std::string& key,
                         TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "exactly 7");
  data.rules.clear();
  EncryptedTableReader reader;
  std::string lookup;  // reused for the index keys
  if (Status opened = openTable(reader, path, key, false); !opened.ok()) return opened;
  RuleCollector rules;
  RuleTypeSpellings types;
  ConditionItems items;
  // The lists named so far: a few hundred, found again here in a small index rather than in the
  // list index's scattered nodes.
  TextIndex<const CodeList*> lists;
  ConditionRun run;
  // The rows loaded before an error stay in their rules, and the rules in the index.
  try {
    while (reader.readRecord() == 7) {
      recorder.row();
      const std::string_view name = reader.field(0);
      if (name.empty()) continue;
      std::optional<RuleType> type = types.typeOf(reader.field(1));
      if (!type) continue;

      RuleCondition condition;
      condition.type = *type;
      readNumbers(reader.field(3), reader.field(4), reader.field(5), condition);

      const std::string_view listName = reader.field(6);
      condition.list = nullptr;  // blank or "Default": the condition lists nothing
      if (!listName.empty() && listName != "Default") {
        if (const CodeList* const* known = lists.find(listName)) {
          condition.list = *known;
        } else {
          condition.list = data.findList(lookup.assign(listName));
          if (condition.list == nullptr) {
            throw TableLoadError("InputRules - Rule list missing from list database");
          }
          lists.set(listName, condition.list);
        }
      }

      std::string_view itemName = reader.field(2);
      if (itemName == "Diagnosis" && listName.find("_CC") != std::string_view::npos) {
        itemName = "DiagnosisCC";
      } else if (itemName == "EpiDur" && reader.field(4) == "4") {
        itemName = "EpiDurArray";
      }
      const ConditionItems::Item& item = items.itemFor(itemName);
      condition.dataItem = item.name;
      condition.kind = item.kind;
      condition.itemId = item.id;

      run.add(rules.ruleFor(name), condition);
    }
  } catch (...) {
    run.hand();
    rules.moveInto(data.rules);
    throw;
  }
  run.hand();
  rules.moveInto(data.rules);
  return recorder.end(reader);
}

}  // namespace marrowby
