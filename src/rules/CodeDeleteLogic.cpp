#include "rules/CodeDeleteLogic.h"

#include <algorithm>
#include <cstdint>

#include "model/ItemNames.h"
#include "trace/Trace.h"
#include "trace/TraceRecorder.h"

namespace marrowby {
namespace {

const int32_t* listed(const RuleCondition& condition, const std::string& text) {
  return condition.list ? condition.list->find(text) : nullptr;
}

// 0-based index of a condition's first position (0 or below behaves as 1).
std::size_t firstIndex(const RuleCondition& condition) {
  return static_cast<std::size_t>(std::max<int64_t>(condition.firstPosition, 1) - 1);
}

// True while the 0-based index i lies at or before the condition's last position.
bool withinLast(const RuleCondition& condition, std::size_t i) {
  return static_cast<int64_t>(i) + 1 <= static_cast<int64_t>(condition.lastPosition);
}

}  // namespace

void CodeDeleteLogic::deleteMatchedCodes(std::size_t p, const TriggerMatch& match,
                                         TextList& procedures) const {
  if (!bound_) return;
  PositionMarks marks(procedures.size());
  if (match.trigger && match.trigger->gateRule) {
    markRuleCodes(p, *match.trigger->gateRule, procedures, marks, MarkingMode::Unbundling);
  }
  if (match.entry && match.entry->entryRule) {
    markRuleCodes(p, *match.entry->entryRule, procedures, marks, MarkingMode::Unbundling);
  }
  if (p < procedures.size()) {
    marks.set(p);
    // The trigger code takes its trailing approach and site codes with it.
    for (std::size_t i = p + 1; i < procedures.size(); ++i) {
      if (isSupplementary(procedures[i])) {
        marks.set(i);
      } else if (!procedures[i].empty()) {
        break;
      }
    }
  }
  blankMarked(procedures, marks);
}

void CodeDeleteLogic::blankMarked(TextList& procedures, const PositionMarks& marks) {
  const std::size_t n = std::min(procedures.size(), marks.size());
  if (TraceRecorder* recorder = trace::active()) {
    std::vector<std::size_t> consumed;
    for (std::size_t i = 0; i < n; ++i) {
      if (marks.test(i) && !procedures[i].empty()) consumed.push_back(i);
    }
    recorder->codesConsumed(procedures, consumed);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (marks.test(i)) procedures[i].clear();
  }
}

void CodeDeleteLogic::markRuleCodes(std::size_t p, const RuleDefinition& rule,
                                    const TextList& procedures, PositionMarks& marks,
                                    MarkingMode mode) const {
  if (marks.size() < procedures.size()) marks.resize(procedures.size());
  const bool unbundling = mode == MarkingMode::Unbundling;
  const std::size_t n = procedures.size();
  // The position after p, or n when there is none (p may lie anywhere, even past the array).
  const std::size_t afterP = p < n ? p + 1 : n;
  for (const RuleCondition& condition : rule.conditions) {
    if (condition.dataItem != item::Procedure) continue;
    switch (condition.type) {
      case RuleType::DataItemInList: {
        // Unbundling takes the first listed main code with its trailing supplementary codes;
        // combination takes every listed code of the window.
        bool tail = false;
        for (std::size_t i = firstIndex(condition); i < n; ++i) {
          const std::string& text = procedures[i];
          if (tail) {
            if (!isSupplementary(text)) break;
            marks.set(i);
            continue;
          }
          if (!withinLast(condition, i)) break;
          if (listed(condition, text)) {
            marks.set(i);
            if (unbundling && !isSupplementary(text)) tail = true;
          }
        }
        break;
      }
      case RuleType::NestedDataItemInList: {
        // Only the run in progress when the walk ends is marked; a broken run's marks are dropped.
        PositionMarks run(n);
        int count = 1;  // 1 seeking, 2 collecting
        for (std::size_t i = firstIndex(condition); i < n && withinLast(condition, i); ++i) {
          const std::string& text = procedures[i];
          const int32_t* value = listed(condition, text);
          if (count == 2) {
            if (isSupplementary(text)) {
              if (unbundling || (value && *value == 2)) run.set(i);
            } else {
              run.reset();
              count = 1;
            }
          }
          if (count == 1 && value && *value == 1) {
            run.set(i);
            count = 2;
          }
          if (count > condition.threshold) break;
        }
        marks |= run;
        break;
      }
      case RuleType::RelDataItemInList: {
        for (std::size_t i = afterP; i < n; ++i) {
          const std::string& text = procedures[i];
          if (!isSupplementary(text)) break;
          if (unbundling) {
            marks.set(i);
            break;
          }
          if (listed(condition, text)) {
            marks.set(i);
            break;
          }
        }
        break;
      }
      case RuleType::NextDataItemInList: {
        if (afterP < n && (unbundling || listed(condition, procedures[afterP]))) marks.set(afterP);
        break;
      }
      default:
        // "AllDataItemInList" marks nothing; the remaining types have no marking rule.
        break;
    }
  }
}

}  // namespace marrowby
