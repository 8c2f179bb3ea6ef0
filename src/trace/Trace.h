#pragma once
// The hook points of an explained grouping. While CS_Explain serves a request, the thread that
// serves it holds a pointer to the request's TraceRecorder; the rule engine, the validators and
// the steps report to it through the functions below. Plain CS_Process leaves the pointer null,
// so every hook costs one load and one well-predicted branch and records nothing.
//
// The pointer is thread_local rather than a member of the records or steps: every step, rule
// evaluation and validator already receives the record, but not a request context, and threading
// one through all of them would change every signature of the grouping code for a feature that
// plain grouping never uses. A thread serves one request at a time and a mode never hands its
// work to another thread, so the pointer set for the duration of one call is that call's own.

#include <cstddef>
#include <string_view>
#include <vector>

namespace marrowby {

class Record;
class TraceRecorder;
class TriggerCodeMap;
struct Trigger;

namespace trace {

namespace detail {
// Initial-exec: one direct thread-pointer load; the plug-in's own thread_local space is a pointer.
inline TraceRecorder*& activeSlot() noexcept {
  static thread_local TraceRecorder* active __attribute__((tls_model("initial-exec"))) = nullptr;
  return active;
}
}  // namespace detail

// The recorder of the request this thread is explaining, or null.
inline TraceRecorder* active() noexcept { return detail::activeSlot(); }

// A trigger code looked up in a code map (list null when the code has no rows); for the code maps,
// which cannot see the recorder's type.
void reportCodeLookup(TraceRecorder& recorder, const TriggerCodeMap& map, std::string_view code,
                      const std::vector<Trigger>* list);

// Makes recorder the active one for its lifetime, then restores the previous one.
class ActiveRecorder {
 public:
  explicit ActiveRecorder(TraceRecorder* recorder) noexcept : previous_(detail::activeSlot()) {
    detail::activeSlot() = recorder;
  }
  ~ActiveRecorder() { detail::activeSlot() = previous_; }
  ActiveRecorder(const ActiveRecorder&) = delete;
  ActiveRecorder& operator=(const ActiveRecorder&) = delete;

 private:
  TraceRecorder* previous_;
};

// Marks one step's run on one record: what the record gains in the meantime (output items,
// errors) is reported as that step's doing. name is the step's name as its class gives it
// ("procedure HRG" for ProcedureHrgStep) and must be a literal.
class StepScope {
 public:
  StepScope(const Record& record, const char* name) noexcept : recorder_(active()) {
    if (recorder_) begin(record, name);
  }
  ~StepScope() {
    if (recorder_) end();
  }
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

 private:
  void begin(const Record& record, const char* name) noexcept;
  void end() noexcept;
  TraceRecorder* recorder_;
};

}  // namespace trace
}  // namespace marrowby
