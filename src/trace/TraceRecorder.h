#pragma once
// The trace of one explained request: the events of its grouping, in the order in which they
// happened, kept as the JSON text of an array. One recorder serves one request on one thread; the
// hooks of Trace.h reach it while it is active.
//
// Events name their record ("spell", or the episode's 1-based position and "Id") and the step
// that was running (a step's name, or "<mode> processor" between steps). Array positions in
// events are 0-based indexes, as in errors and the gate position; rule windows keep the 1-based
// positions of the rule table. Past the event limit (each condition counts as one) or the byte
// limit, one "trace cut" event ends the trace and later events are dropped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/Record.h"
#include "tables/CodeLookupObserver.h"
#include "tables/ReferenceData.h"
#include "trace/EventText.h"
#include "trace/TraceNames.h"

namespace marrowby {

class TraceRecorder final : public CodeLookupObserver {
 public:
  static constexpr std::size_t kDefaultEventLimit = 10000;
  static constexpr std::size_t kDefaultByteLimit = std::size_t{32} << 20;

  // REQUIRES: data outlives the recorder and does not change while it records.
  explicit TraceRecorder(const ReferenceData& data, std::size_t eventLimit = kDefaultEventLimit,
                         std::size_t byteLimit = kDefaultByteLimit);
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;

  // The mode named modeCode is about to group spell; the items of outputFields (the mode's spell
  // and episode output fields) are watched, and what a step changes in them is reported as
  // written. REQUIRES: spell outlives the recorder's use and keeps its episodes in place.
  void begin(const Spell& spell, std::string_view modeCode,
             const std::vector<std::string>& spellOutputFields,
             const std::vector<std::string>& episodeOutputFields);
  // The mode's run ended (ran false: it failed); what is left unreported is the processor's doing.
  void finish(bool ran);
  // The rule under evaluation raised an EngineError; the run stops.
  void engineError(std::string_view what);

  void stepBegan(const Record& record, const char* name);
  void stepEnded();

  // Trigger selection. A code looked up in a code map; a miss is reported at once.
  void codeLookedUp(const TriggerCodeMap& map, std::string_view code, const TriggerList* list) override;
  // gateField, gatePosition: the gate the lookup's relative and next-code conditions read.
  void lookupStarted(const Record& record, const TriggerList* list, bool excludeDGVP,
                     std::string_view gateField, std::optional<int64_t> gatePosition);
  void gateTried(const Trigger& trigger);
  void rowTried(const Trigger& trigger, const TriggerEntry& entry);
  void lookupEnded(const TriggerEntry* chosen);

  // Rule evaluation: a rule, each condition evaluated (in order, up to the first that failed).
  // gateField, gatePosition: as for lookupStarted.
  void ruleStarted(const RuleDefinition* rule, std::string_view gateField,
                   std::optional<int64_t> gatePosition);
  void conditionEvaluated(const Record& record, const RuleCondition& condition, bool held);
  void ruleEnded(bool held);

  // The errors of record from firstError on were raised by the field check of item against list.
  void fieldCheckFailed(const Record& record, std::string_view item, const ValidationList* list,
                        std::size_t firstError);
  // Code deletion: the procedures at positions are about to be blanked.
  void codesConsumed(const TextList& procedures, const std::vector<std::size_t>& positions);
  // Procedure combination: the code at position becomes combined.
  void codeReplaced(std::size_t position, std::string_view code, std::string_view combined);

  // The events as one JSON array.
  std::string json() const;
  std::size_t eventCount() const { return events_; }
  bool cut() const { return cut_; }

 private:
  struct Field {
    bool present = false;
    std::string value;
    TextList list;
  };
  struct RecordState {
    std::vector<Field> fields;  // parallel to watched_
    std::size_t reportedErrors = 0;
  };
  struct Step {
    const Record* record;
    const char* name;
  };
  enum class Role { None, Gate, Row };

  // Opens an event object with its kind, record and step; false (nothing opened) once cut.
  bool openEvent(std::string_view kind, const Record* record);
  bool openEvent(std::string_view kind, const Record* record, std::string_view step);
  void closeEvent();
  bool admit();
  void writeRecord(const Record* record);
  std::string_view stepName() const;
  const Record* stepRecord() const;

  // Reports what record gained since the last look as the doing of step.
  void catchUp(const Record& record, std::string_view step);
  void catchUpAll(std::string_view step);
  void reportError(const Record& record, const GroupingError& error, std::string_view step,
                   std::string_view item, const ValidationList* list);
  void snapshot(const Record& record, RecordState& state) const;

  void writeCondition(const Record& record, const RuleCondition& condition, bool held);
  std::size_t firstRowOf(const Trigger& trigger) const;

  TraceNames names_;
  std::size_t eventLimit_;
  std::size_t byteLimit_;
  std::size_t events_ = 0;
  bool cut_ = false;
  std::string text_;  // the events so far, separated by commas
  EventText event_;
  EventText conditions_;

  const Spell* spell_ = nullptr;
  std::string processorName_;
  std::vector<std::string> watched_;
  std::unordered_map<const Record*, RecordState> states_;
  std::vector<Step> steps_;
  const Record* lastRecord_ = nullptr;

  // The last code looked up, until trigger selection takes its list.
  const TriggerCodeMap* pendingMap_ = nullptr;
  std::string pendingCode_;
  const TriggerList* pendingList_ = nullptr;
  bool missReported_ = false;
  // The lookup under way.
  const TriggerList* list_ = nullptr;
  Role role_ = Role::None;
  const Trigger* trigger_ = nullptr;
  const TriggerEntry* entry_ = nullptr;
  const RuleDefinition* rule_ = nullptr;
  std::string_view gateField_;
  std::optional<int64_t> gatePosition_;
};

}  // namespace marrowby
