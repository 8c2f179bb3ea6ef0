#pragma once
// What a mode's steps bind from the loaded tables, asked for through one object that names every
// binding the tables lack ("APC: trigger section "USPC1" has no trigger type "TRETSPEF"").
//
// A mode prepares its steps in a fixed order and stops at the first step that cannot bind; the
// steps after it stay unbound. So that the report still names everything that is missing, the
// mode goes on asking for the later steps' bindings: once stopped, every lookup is still made and
// a missing one still named, but the answer is "absent" (null) also where the table has it.
//
// A Bindings made from the reference data alone (as tests do) names nothing and never stops.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/ReferenceData.h"

namespace marrowby {

// The missing bindings of one mode and whether its preparation has stopped.
class BindingLog {
 public:
  explicit BindingLog(std::string mode) : mode_(std::move(mode)) {}

  // Ends one step of the preparation: once a step did not bind, the preparation has stopped.
  // Returns bound.
  bool step(bool bound) {
    if (!bound) stopped_ = true;
    return bound;
  }
  bool stopped() const { return stopped_; }
  // One line per missing binding, in the order first asked, each starting with the mode's code.
  const std::vector<std::string>& missing() const { return missing_; }
  // Two steps that need the same missing part name it once.
  void name(std::string_view what) {
    std::string line = mode_ + ": " + std::string(what);
    if (std::find(missing_.begin(), missing_.end(), line) == missing_.end()) {
      missing_.push_back(std::move(line));
    }
  }

 private:
  std::string mode_;
  std::vector<std::string> missing_;
  bool stopped_ = false;
};

// Lookups into the reference data for the steps' bindings; copied freely (two pointers).
class Bindings {
 public:
  // Names nothing and never stops. Implicit, so a step can be prepared from the data directly.
  Bindings(const ReferenceData& data) : data_(&data) {}  // NOLINT(google-explicit-constructor)
  // REQUIRES: data and log outlive the Bindings.
  Bindings(const ReferenceData& data, BindingLog& log) : data_(&data), log_(&log) {}

  // The tables themselves, for what a step reads at run time rather than binds (rules, the
  // combination table).
  const ReferenceData& data() const { return *data_; }

  // The code list, or null when absent ("no list") or the preparation has stopped.
  const CodeList* list(const std::string& name) const;
  // The validation list of a field check, or null when absent ("no validation list"). A check
  // without its list leaves its field unchecked but does not stop the preparation, so the list is
  // given also after the preparation has stopped.
  const ValidationList* validationList(const std::string& name) const;
  // The code map of section and trigger type, or null when either is absent (each named) or the
  // preparation has stopped.
  const TriggerCodeMap* codeMap(const std::string& section, const std::string& type) const;
  // A section that a step binds only when the table has it: null when absent, never named. Only
  // its trigger types are bindings (typeOf).
  const TriggerSection* optionalSection(const std::string& section) const;
  // The trigger type of a section found with optionalSection; null (and named) when it lacks it.
  const TriggerCodeMap* typeOf(const TriggerSection& found, const std::string& section,
                               const std::string& type) const;

 private:
  bool stopped() const { return log_ != nullptr && log_->stopped(); }
  void name(const std::string& what) const {
    if (log_ != nullptr) log_->name(what);
  }

  const ReferenceData* data_;
  BindingLog* log_ = nullptr;
};

// Makes a step from its arguments (its bindings among them) and ends its part of the preparation
// in log: a step that did not bind stops the preparation, so the steps made after it get no
// bindings. REQUIRES: Step has bound() and is move-constructible.
template <class Step, class... Args>
Step boundStep(BindingLog& log, Args&&... args) {
  Step step(std::forward<Args>(args)...);
  log.step(step.bound());
  return step;
}

}  // namespace marrowby
