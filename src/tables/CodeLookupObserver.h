#pragma once
// The hook of the trigger table's code maps. While a grouping is explained, the thread that serves
// it has an observer, to which every code map lookup reports; otherwise the observer is null, so
// the hook costs a lookup one thread-local load and one well-predicted branch. The trace sets the
// observer for the duration of one call (trace::ActiveRecorder).

#include <string_view>
#include <vector>

namespace marrowby {

class TriggerCodeMap;
struct Trigger;

class CodeLookupObserver {
 public:
  // A trigger code looked up in map; list null when the code has no rows. list stays valid until
  // the next preparation.
  virtual void codeLookedUp(const TriggerCodeMap& map, std::string_view code,
                            const std::vector<Trigger>* list) = 0;

 protected:
  ~CodeLookupObserver() = default;
};

// This thread's observer, or null. Initial-exec: one direct thread-pointer load.
inline CodeLookupObserver*& codeLookupObserver() noexcept {
  static thread_local CodeLookupObserver* observer __attribute__((tls_model("initial-exec"))) = nullptr;
  return observer;
}

}  // namespace marrowby
