#include "trace/TraceRecorder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "model/DataItemRegistry.h"
#include "model/ItemNames.h"
#include "trace/Trace.h"

namespace marrowby {

TraceRecorder::TraceRecorder(const ReferenceData& data, std::size_t eventLimit,
                             std::size_t byteLimit)
    : names_(data), eventLimit_(eventLimit), byteLimit_(byteLimit) {}

// ---- the event text

bool TraceRecorder::admit() {
  if (cut_) return false;
  if (events_ < eventLimit_ && text_.size() < byteLimit_) {
    ++events_;
    return true;
  }
  cut_ = true;
  EventText cut;
  cut.open();
  cut.member("Event", "trace cut");
  cut.member("Events", static_cast<int64_t>(events_));
  cut.member("EventLimit", static_cast<int64_t>(eventLimit_));
  cut.close();
  if (!text_.empty()) text_ += ',';
  text_ += cut.text();
  return false;
}

bool TraceRecorder::openEvent(std::string_view kind, const Record* record) {
  return openEvent(kind, record, stepName());
}

bool TraceRecorder::openEvent(std::string_view kind, const Record* record, std::string_view step) {
  if (!admit()) return false;
  event_.clear();
  event_.open();
  event_.member("Event", kind);
  writeRecord(record);
  event_.member("Step", step);
  return true;
}

void TraceRecorder::closeEvent() {
  event_.close();
  if (!text_.empty()) text_ += ',';
  text_ += event_.text();
  missReported_ = false;
}

void TraceRecorder::writeRecord(const Record* record) {
  if (spell_ && record && record != spell_) {
    for (std::size_t i = 0; i < spell_->episodes.size(); ++i) {
      const Episode& episode = spell_->episodes[i];
      if (record != &episode) continue;
      event_.member("Record", "episode");
      event_.member("Episode", static_cast<int64_t>(i + 1));
      if (const std::string* id = episode.findValue(item::Id)) event_.member("Id", *id);
      return;
    }
  }
  event_.member("Record", "spell");
}

std::string_view TraceRecorder::stepName() const {
  return steps_.empty() ? std::string_view(processorName_) : std::string_view(steps_.back().name);
}

const Record* TraceRecorder::stepRecord() const {
  return steps_.empty() ? spell_ : steps_.back().record;
}

std::string TraceRecorder::json() const {
  std::string out;
  out.reserve(text_.size() + 2);
  out += '[';
  out += text_;
  out += ']';
  return out;
}

// ---- records and steps

void TraceRecorder::begin(const Spell& spell, std::string_view modeCode,
                          const std::vector<std::string>& spellOutputFields,
                          const std::vector<std::string>& episodeOutputFields) {
  spell_ = &spell;
  steps_.clear();
  lastRecord_ = nullptr;
  processorName_ = std::string(modeCode) + " processor";
  watched_.clear();
  for (const auto* fields : {&spellOutputFields, &episodeOutputFields}) {
    for (const std::string& name : *fields) {
      if (std::find(watched_.begin(), watched_.end(), name) == watched_.end()) {
        watched_.push_back(name);
      }
    }
  }
  states_.clear();
  snapshot(spell, states_[&spell]);
  for (const Episode& episode : spell.episodes) snapshot(episode, states_[&episode]);
}

void TraceRecorder::snapshot(const Record& record, RecordState& state) const {
  state.fields.assign(watched_.size(), Field{});
  for (std::size_t i = 0; i < watched_.size(); ++i) {
    Field& field = state.fields[i];
    if (DataItemRegistry::kindOf(watched_[i]) == DataItemKind::Array) {
      if (const TextList* list = record.findArray(watched_[i])) field = Field{true, {}, *list};
    } else if (const std::string* value = record.findValue(watched_[i])) {
      field = Field{true, *value, {}};
    }
  }
  state.reportedErrors = record.errors.size();
}

void TraceRecorder::reportError(const Record& record, const GroupingError& error,
                                std::string_view step, std::string_view item,
                                const ValidationList* list) {
  if (!openEvent("error", &record, step)) return;
  event_.member("Field", error.field);
  event_.member("Message", error.responseMessage());
  event_.member("Value", error.responseValue());
  event_.member("Index", error.responseIndex());
  if (!item.empty()) {
    event_.member("Check", "field check");
    event_.member("Item", item);
    if (list) {
      event_.member("List", names_.validationList(list));
    } else {
      event_.nullMember("List");
    }
  }
  closeEvent();
}

void TraceRecorder::catchUp(const Record& record, std::string_view step) {
  auto found = states_.find(&record);
  if (found == states_.end()) return;
  RecordState& state = found->second;
  if (record.errors.size() < state.reportedErrors) state.reportedErrors = record.errors.size();
  for (std::size_t i = state.reportedErrors; i < record.errors.size(); ++i) {
    reportError(record, record.errors[i], step, {}, nullptr);
  }
  state.reportedErrors = record.errors.size();

  for (std::size_t i = 0; i < watched_.size(); ++i) {
    Field& known = state.fields[i];
    const std::string& name = watched_[i];
    const bool isArray = DataItemRegistry::kindOf(name) == DataItemKind::Array;
    const TextList* list = isArray ? record.findArray(name) : nullptr;
    const std::string* value = isArray ? nullptr : record.findValue(name);
    const bool present = isArray ? list != nullptr : value != nullptr;
    const bool same = present == known.present &&
                      (!present || (isArray ? *list == known.list : *value == known.value));
    if (same) continue;
    known = Field{present, value ? *value : std::string(), list ? *list : TextList()};
    if (!openEvent("wrote", &record, step)) continue;
    event_.member("Item", name);
    if (!present) {
      event_.nullMember("Value");
    } else if (isArray) {
      event_.member("Value", *list);
    } else {
      event_.member("Value", *value);
    }
    closeEvent();
  }
}

void TraceRecorder::catchUpAll(std::string_view step) {
  if (!spell_) return;
  catchUp(*spell_, step);
  for (const Episode& episode : spell_->episodes) catchUp(episode, step);
}

void TraceRecorder::stepBegan(const Record& record, const char* name) {
  // What changed since the last step is the doing of the step around this one, or of the mode.
  const std::string around(stepName());
  if (&record == spell_) {
    catchUpAll(around);
  } else {
    if (lastRecord_ && lastRecord_ != &record) catchUp(*lastRecord_, around);
    catchUp(record, around);
  }
  if (openEvent("step", &record, name)) {
    if (!steps_.empty()) event_.member("Within", std::string_view(steps_.back().name));
    closeEvent();
  }
  steps_.push_back(Step{&record, name});
  lastRecord_ = &record;
}

void TraceRecorder::stepEnded() {
  if (steps_.empty()) return;
  const Step step = steps_.back();
  if (step.record == spell_) {
    catchUpAll(step.name);
  } else {
    catchUp(*step.record, step.name);
  }
  steps_.pop_back();
  lastRecord_ = step.record;
}

void TraceRecorder::finish(bool ran) {
  steps_.clear();
  catchUpAll(processorName_);
  if (!ran && openEvent("failed", spell_)) closeEvent();
}

void TraceRecorder::engineError(std::string_view what) {
  role_ = Role::None;
  conditions_.clear();
  if (!openEvent("engine error", stepRecord())) return;
  if (rule_) event_.member("Rule", names_.rule(rule_));
  event_.member("Message", what);
  closeEvent();
}

// ---- validation, deletion, combination

void TraceRecorder::fieldCheckFailed(const Record& record, std::string_view item,
                                     const ValidationList* list, std::size_t firstError) {
  auto found = states_.find(&record);
  std::size_t from = firstError;
  if (found != states_.end()) {
    RecordState& state = found->second;
    // Errors the step raised before this check are its own.
    for (std::size_t i = state.reportedErrors; i < firstError && i < record.errors.size(); ++i) {
      reportError(record, record.errors[i], stepName(), {}, nullptr);
    }
    from = std::max(firstError, state.reportedErrors);
    state.reportedErrors = record.errors.size();
  }
  for (std::size_t i = from; i < record.errors.size(); ++i) {
    reportError(record, record.errors[i], stepName(), item, list);
  }
}

void TraceRecorder::codesConsumed(const TextList& procedures,
                                  const std::vector<std::size_t>& positions) {
  if (positions.empty() || !openEvent("codes consumed", stepRecord())) return;
  event_.openArray("Codes");
  for (std::size_t i : positions) {
    event_.openElement();
    event_.member("Index", static_cast<int64_t>(i));
    event_.member("Code", procedures[i]);
    event_.close();
  }
  event_.closeArray();
  closeEvent();
}

void TraceRecorder::codeReplaced(std::size_t position, std::string_view code,
                                 std::string_view combined) {
  if (!openEvent("code combined", stepRecord())) return;
  event_.member("Index", static_cast<int64_t>(position));
  event_.member("Code", code);
  event_.member("CombinedCode", combined);
  closeEvent();
}

// ---- trigger selection

void TraceRecorder::codeLookedUp(const TriggerCodeMap& map, std::string_view code,
                                 const TriggerList* list) {
  if (list) {
    pendingMap_ = &map;
    pendingCode_.assign(code.data(), code.size());
    pendingList_ = list;
    return;
  }
  pendingList_ = nullptr;
  if (!openEvent("lookup", stepRecord())) return;
  const TraceNames::CodeMapName name = names_.codeMap(&map);
  event_.member("Section", name.section);
  event_.member("Type", name.type);
  event_.member("Code", code);
  event_.member("Rows", int64_t{0});
  closeEvent();
  missReported_ = true;
}

void TraceRecorder::lookupStarted(const Record& record, const TriggerList* list,
                                  bool excludeDGVP, std::string_view gateField,
                                  std::optional<int64_t> gatePosition) {
  list_ = list;
  role_ = Role::None;
  if (!list) {
    // A code that has no rows was reported when it was looked up.
    const bool reported = missReported_;
    missReported_ = false;
    if (reported || !openEvent("lookup", &record)) return;
    event_.nullMember("Section");
    event_.member("Rows", int64_t{0});
    closeEvent();
    return;
  }
  if (!openEvent("lookup", &record)) return;
  if (pendingList_ == list) {
    const TraceNames::CodeMapName name = names_.codeMap(pendingMap_);
    event_.member("Section", name.section);
    event_.member("Type", name.type);
    event_.member("Code", pendingCode_);
  } else {
    const TraceNames::TriggerListName& name = names_.triggerList(list);
    event_.member("Section", name.section);
    event_.member("Type", name.type);
    event_.member("Code", name.code);
  }
  pendingList_ = nullptr;
  if (!gateField.empty()) event_.member("GateItem", gateField);
  if (gatePosition) event_.member("GatePosition", *gatePosition);
  std::size_t rows = 0;
  for (const Trigger& trigger : *list) rows += trigger.entries.size();
  event_.member("Triggers", static_cast<int64_t>(list->size()));
  event_.member("Rows", static_cast<int64_t>(rows));
  if (excludeDGVP) {
    const std::string* dgvp = record.findValue(item::DGVP);
    event_.member("ExcludeDGVP", dgvp ? std::string_view(*dgvp) : std::string_view());
  }
  closeEvent();
}

std::size_t TraceRecorder::firstRowOf(const Trigger& trigger) const {
  std::size_t row = 1;
  if (!list_) return row;
  for (const Trigger& t : *list_) {
    if (&t == &trigger) break;
    row += t.entries.size();
  }
  return row;
}

void TraceRecorder::gateTried(const Trigger& trigger) {
  role_ = Role::Gate;
  trigger_ = &trigger;
  entry_ = nullptr;
}

void TraceRecorder::rowTried(const Trigger& trigger, const TriggerEntry& entry) {
  role_ = Role::Row;
  trigger_ = &trigger;
  entry_ = &entry;
}

void TraceRecorder::lookupEnded(const TriggerEntry* chosen) {
  role_ = Role::None;
  const TriggerList* list = list_;
  list_ = nullptr;
  if (!list) return;
  if (!chosen) {
    if (openEvent("none chosen", stepRecord())) closeEvent();
    return;
  }
  if (!openEvent("chosen", stepRecord())) return;
  std::size_t row = 1;
  for (const Trigger& t : *list) {
    if (chosen >= t.entries.begin() && chosen < t.entries.end()) {
      row += static_cast<std::size_t>(chosen - t.entries.begin());
      break;
    }
    row += t.entries.size();
  }
  event_.member("Row", static_cast<int64_t>(row));
  event_.member("HRG", std::string_view(chosen->hrg));
  event_.member("ErrorCode", std::string_view(chosen->errorCode));
  closeEvent();
}

// ---- rule evaluation

void TraceRecorder::ruleStarted(const RuleDefinition* rule, std::string_view gateField,
                                std::optional<int64_t> gatePosition) {
  rule_ = rule;
  gateField_ = gateField;
  gatePosition_ = gatePosition;
  conditions_.clear();
}

void TraceRecorder::conditionEvaluated(const Record& record, const RuleCondition& condition,
                                       bool held) {
  if (!admit()) return;
  conditions_.openElement();
  writeCondition(record, condition, held);
  conditions_.close();
}

void TraceRecorder::writeCondition(const Record& record, const RuleCondition& condition,
                                   bool held) {
  EventText& out = conditions_;
  out.member("Type", ruleTypeName(condition.type));
  if (condition.type == RuleType::True) {
    out.member("Held", held);
    return;
  }
  out.member("Item", std::string_view(condition.dataItem));
  if (condition.list) {
    out.member("List", names_.list(condition.list));
  } else {
    out.nullMember("List");
  }
  out.member("First", int64_t{condition.firstPosition});
  out.member("Last", int64_t{condition.lastPosition});
  out.member("Threshold", int64_t{condition.threshold});

  // What the condition read: the scalar, the window of the array, or the codes after the gate.
  std::vector<std::pair<std::size_t, const std::string*>> read;
  const TextList* array = nullptr;
  bool scalar = false;
  switch (condition.type) {
    case RuleType::DGVPInList:
    case RuleType::NestedDGVPInList:
      break;
    case RuleType::RelDataItemInList:
    case RuleType::NextDataItemInList: {
      array = kindOf(condition) == DataItemKind::Array ? record.findArray(condition.dataItem)
                                                       : nullptr;
      if (!array || gateField_ != std::string_view(condition.dataItem) || !gatePosition_) {
        out.nullMember("After");
        break;
      }
      const int64_t p = *gatePosition_;
      out.member("After", p);
      const int64_t n = static_cast<int64_t>(array->size());
      const int64_t last = condition.type == RuleType::NextDataItemInList ? std::min(p + 2, n) : n;
      for (int64_t i = std::max<int64_t>(p + 1, 0); i < last; ++i) {
        read.emplace_back(static_cast<std::size_t>(i), &(*array)[static_cast<std::size_t>(i)]);
      }
      break;
    }
    default: {
      const bool arrayKind = condition.type == RuleType::SumListValues ||
                             condition.type == RuleType::SumDistinctValues ||
                             condition.type == RuleType::NestedDataItemInList ||
                             kindOf(condition) == DataItemKind::Array;
      if (!arrayKind) {
        scalar = true;
        const std::string* value = kindOf(condition) == DataItemKind::Scalar
                                       ? record.findValue(condition.dataItem)
                                       : nullptr;
        if (value) {
          out.member("Read", *value);
          read.emplace_back(0, value);
        } else {
          out.nullMember("Read");
        }
        break;
      }
      array = record.findArray(condition.dataItem);
      if (!array) break;
      const int64_t first = std::max<int64_t>(condition.firstPosition, 1);
      const int64_t last = std::min<int64_t>(condition.lastPosition,
                                             static_cast<int64_t>(array->size()));
      for (int64_t i = first; i <= last; ++i) {
        read.emplace_back(static_cast<std::size_t>(i - 1), &(*array)[static_cast<std::size_t>(i - 1)]);
      }
      break;
    }
  }
  if (!scalar) {
    if (array) {
      std::vector<std::string> texts;
      texts.reserve(read.size());
      for (const auto& [index, text] : read) texts.push_back(*text);
      out.member("Read", texts);
      if (!read.empty()) out.member("FirstIndex", static_cast<int64_t>(read.front().first));
    } else {
      out.nullMember("Read");
    }
  }
  if (condition.type == RuleType::AllDataItemInList && array) {
    std::string oldName = std::string(condition.dataItem) + "Old";
    if (const TextList* old = record.findArray(oldName)) {
      const int64_t first = std::max<int64_t>(condition.firstPosition, 1);
      const int64_t last = std::min<int64_t>(condition.lastPosition,
                                             static_cast<int64_t>(old->size()));
      std::vector<std::string> texts;
      for (int64_t i = first; i <= last; ++i) texts.push_back((*old)[static_cast<std::size_t>(i - 1)]);
      out.member("ReadOld", texts);
    }
  }
  if (condition.list && !read.empty()) {
    out.openArray("Listed");
    for (const auto& [index, text] : read) {
      const int32_t* value = condition.list->find(*text);
      if (!value) continue;
      out.openElement();
      if (!scalar) out.member("Index", static_cast<int64_t>(index));
      out.member("Code", *text);
      out.member("Value", int64_t{*value});
      out.close();
    }
    out.closeArray();
  }
  out.member("Held", held);
}

void TraceRecorder::ruleEnded(bool held) {
  const Role role = role_;
  role_ = Role::None;
  const char* kind = role == Role::Gate ? "gate" : role == Role::Row ? "row" : "rule";
  if (!openEvent(kind, stepRecord())) return;
  if (role == Role::Gate && trigger_) {
    const std::size_t first = firstRowOf(*trigger_);
    event_.member("FirstRow", static_cast<int64_t>(first));
    event_.member("LastRow", static_cast<int64_t>(first + trigger_->entries.size() - 1));
  } else if (role == Role::Row && trigger_ && entry_) {
    event_.member("Row", static_cast<int64_t>(firstRowOf(*trigger_) +
                                              static_cast<std::size_t>(entry_ - trigger_->entries.begin())));
    event_.member("HRG", std::string_view(entry_->hrg));
    event_.member("ErrorCode", std::string_view(entry_->errorCode));
  }
  if (rule_) {
    event_.member("Rule", names_.rule(rule_));
  } else {
    event_.nullMember("Rule");
  }
  event_.member("Held", held);
  event_.rawMember("Conditions", "[" + conditions_.text() + "]");
  closeEvent();
  conditions_.clear();
}

// ---- the hook scope

namespace trace {

ActiveRecorder::ActiveRecorder(TraceRecorder* recorder) noexcept
    : previous_(detail::activeSlot()), previousObserver_(codeLookupObserver()) {
  detail::activeSlot() = recorder;
  codeLookupObserver() = recorder;
}

ActiveRecorder::~ActiveRecorder() {
  detail::activeSlot() = previous_;
  codeLookupObserver() = previousObserver_;
}

void StepScope::begin(const Record& record, const char* name) noexcept {
  try {
    recorder_->stepBegan(record, name);
  } catch (...) {
    recorder_ = nullptr;  // the step is pushed last: nothing was pushed that end() would pop
  }
}

void StepScope::end() noexcept {
  try {
    recorder_->stepEnded();
  } catch (...) {
  }
}

}  // namespace trace
}  // namespace marrowby
