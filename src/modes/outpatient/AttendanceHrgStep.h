#pragma once
// The HRG of an outpatient attendance without errors: the procedure-driven "ProcHRG", else the HRG
// of its highest-ranked "X62" procedure, else the default HRG of "Core5", else the attendance HRG
// "WF01A" to "WF02D" chosen by "FIRSTATT" and an "X622"/"X623" procedure. References kept point
// into ReferenceData and the engine and stay valid until the next preparation.

#include <string>
#include <string_view>

#include "model/Record.h"
#include "rules/RuleEngine.h"
#include "tables/Bindings.h"

namespace marrowby {

class AttendanceHrgStep {
 public:
  AttendanceHrgStep() = default;  // unbound
  // Unbound when "ProcHier", "Core1"/"OPCS" or "Core5"/"Default" is missing.
  AttendanceHrgStep(const RuleEngine& engine, Bindings bind);
  bool bound() const { return engine_ && procHier_ && core1Opcs_ && core5Default_; }
  // Writes "HRG" and "GroupingMethodFlag" (and "HRG_ERROR" for an "X62" match with a "UZ" error
  // code). Does nothing when unbound.
  void run(Record& record) const;

  // The attendance HRG of a first-attendance code, with or without an "X622"/"X623" procedure.
  static std::string_view attendanceHrg(std::string_view firstAttendance, bool withX622OrX623);

 private:
  bool x62Hrg(Record& record) const;
  bool defaultHrg(Record& record) const;

  const RuleEngine* engine_ = nullptr;
  const CodeList* procHier_ = nullptr;
  const TriggerCodeMap* core1Opcs_ = nullptr;
  const TriggerCodeMap* core5Default_ = nullptr;
};

}  // namespace marrowby
