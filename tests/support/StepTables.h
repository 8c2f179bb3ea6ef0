#pragma once
// Reference data built by hand for the unit tests of grouping steps: a few lists, rules and
// trigger rows next to the record that a test runs a step on.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "support/ErrorLines.h"
#include "tables/ReferenceData.h"

namespace marrowby::testing {

struct EntryRow {
  std::string hrg;
  std::string errorCode;
  const RuleDefinition* rule;
};

class StepTables {
 public:
  StepTables() {
    data.lists["Approach"];
    data.lists["Site"];
  }

  // A code list; codes without a number take -1, as the loader gives them.
  const CodeList* list(const std::string& name,
                       std::initializer_list<std::pair<std::string, int32_t>> codes) {
    CodeList& target = data.lists[name];
    for (const auto& [code, value] : codes) target.set(code, value);
    return &target;
  }

  // A rule that always holds.
  const RuleDefinition* always() { return &data.rules["ALWAYS"]; }

  // A one-condition rule over a fresh list of the given codes.
  const RuleDefinition* rule(const std::string& name, RuleType type, const std::string& dataItem,
                             std::initializer_list<std::string> codes, int32_t first = 1,
                             int32_t last = 99) {
    CodeList& codeList = data.lists["L_" + name];
    for (const auto& code : codes) codeList.set(code, 1);
    RuleCondition condition;
    condition.type = type;
    condition.dataItem = dataItem;
    condition.list = &codeList;
    condition.firstPosition = first;
    condition.lastPosition = last;
    RuleDefinition& definition = data.rules[name];
    definition.conditions = {condition};
    return &definition;
  }

  // Appends one trigger (gate rule and entries) to the list of a trigger code.
  void trigger(const std::string& section, const std::string& type, const std::string& code,
               const RuleDefinition* gate, std::vector<EntryRow> entries) {
    Trigger row;
    row.gateRule = gate;
    for (auto& entry : entries) row.entries.push_back({entry.hrg, entry.errorCode, entry.rule});
    data.triggerTable.sectionFor(section).typeFor(type).listFor(code).push_back(std::move(row));
  }
  // A trigger with one entry under an always-true gate.
  void trigger(const std::string& section, const std::string& type, const std::string& code,
               const std::string& hrg, const std::string& errorCode = "",
               const RuleDefinition* rule = nullptr) {
    trigger(section, type, code, always(), {{hrg, errorCode, rule ? rule : always()}});
  }
  // An empty trigger type, so that a step binds without any trigger code.
  void triggerType(const std::string& section, const std::string& type) {
    data.triggerTable.sectionFor(section).typeFor(type);
  }

  // Prepares the engine; call after the lists are in place.
  const RuleEngine& engine() {
    engine_ = RuleEngine(data);
    return engine_;
  }

  ReferenceData data;

 private:
  RuleEngine engine_;
};

}  // namespace marrowby::testing
