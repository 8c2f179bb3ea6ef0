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

namespace marrowby {

class CodeLookupObserver;
class Record;
class TraceRecorder;

namespace trace {

namespace detail {
// Initial-exec: one direct thread-pointer load; the plug-in's own thread_local space is this
// pointer and the code maps' observer (tables/CodeLookupObserver.h).
inline TraceRecorder*& activeSlot() noexcept {
  static thread_local TraceRecorder* active __attribute__((tls_model("initial-exec"))) = nullptr;
  return active;
}
}  // namespace detail

// The recorder of the request this thread is explaining, or null.
inline TraceRecorder* active() noexcept { return detail::activeSlot(); }

// Makes recorder the active one for its lifetime, and the observer of this thread's code map
// lookups, then restores the previous ones.
class ActiveRecorder {
 public:
  explicit ActiveRecorder(TraceRecorder* recorder) noexcept;
  ~ActiveRecorder();
  ActiveRecorder(const ActiveRecorder&) = delete;
  ActiveRecorder& operator=(const ActiveRecorder&) = delete;

 private:
  TraceRecorder* previous_;
  CodeLookupObserver* previousObserver_;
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
