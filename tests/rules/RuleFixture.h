#pragma once
// Reference data built by hand for the rule-engine tests: code lists with values, conditions that
// point at them, and records filled from short literals.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/ReferenceData.h"

namespace marrowby::testing {

using CodeValues = std::initializer_list<std::pair<const char*, int32_t>>;

// "Approach" holds Y1 and Y2, "Site" holds Z1; S2, S3 and S2b are supplementary too (in "Site") so
// that nested runs can be built from them.
inline void addSupplementaryLists(ReferenceData& data) {
  for (const char* code : {"Y1", "Y2"}) data.lists["Approach"].set(code, -1);
  for (const char* code : {"Z1", "S2", "S3", "S2b"}) data.lists["Site"].set(code, -1);
}

inline const CodeList* addList(ReferenceData& data, const std::string& name, CodeValues codes) {
  CodeList& list = data.lists[name];
  for (const auto& [code, value] : codes) list.set(code, value);
  return &list;
}

// A condition as the rule loader builds it; the kind is left None, the engine looks it up.
inline RuleCondition condition(RuleType type, const std::string& dataItem, const CodeList* list,
                               int32_t first = 1, int32_t last = 24, int16_t threshold = 0) {
  RuleCondition c;
  c.type = type;
  c.dataItem = dataItem;
  c.list = list;
  c.firstPosition = first;
  c.lastPosition = last;
  c.threshold = threshold;
  return c;
}

inline RuleDefinition rule(std::initializer_list<RuleCondition> conditions) {
  return RuleDefinition{std::vector<RuleCondition>(conditions)};
}

struct RecordRows {
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::pair<std::string, std::vector<std::string>>> arrays;
};

inline Episode makeRecord(const RecordRows& rows) {
  Episode record;
  for (const auto& [name, text] : rows.values) record.setValue(name, text);
  for (const auto& [name, texts] : rows.arrays) record.setArray(name, texts);
  return record;
}

inline TextList texts(std::initializer_list<const char*> items) {
  return TextList(items.begin(), items.end());
}

}  // namespace marrowby::testing
