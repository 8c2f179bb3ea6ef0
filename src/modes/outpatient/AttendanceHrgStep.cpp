#include "modes/outpatient/AttendanceHrgStep.h"

#include <algorithm>

#include "model/GroupingCodes.h"
#include "model/ItemNames.h"
#include "modes/common/HighestRanked.h"
#include "modes/common/StepItems.h"
#include "modes/common/TextPrefix.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {

void setHrg(Record& record, std::string_view hrg, std::string_view flag) {
  record.setValue(item::HRG, hrg);
  record.setValue(item::GroupingMethodFlag, flag);
}

}  // namespace

AttendanceHrgStep::AttendanceHrgStep(const RuleEngine& engine, Bindings bind) {
  engine_ = &engine;
  procHier_ = bind.list("ProcHier");
  core1Opcs_ = bind.codeMap("Core1", "OPCS");
  core5Default_ = bind.codeMap("Core5", "Default");
}

std::string_view AttendanceHrgStep::attendanceHrg(std::string_view firstAttendance,
                                                  bool withX622OrX623) {
  if (firstAttendance == "3") return withX622OrX623 ? "WF02D" : "WF01D";
  if (firstAttendance == "4") return withX622OrX623 ? "WF02C" : "WF01C";
  if (firstAttendance == "1") return withX622OrX623 ? "WF02B" : "WF01B";
  return withX622OrX623 ? "WF02A" : "WF01A";
}

void AttendanceHrgStep::run(Record& record) const {
  const trace::StepScope traced(record, "attendance HRG");
  if (!bound()) return;
  if (!record.errors.empty()) {
    setHrg(record, kUngroupedHrg, kUngroupedFlag);
    return;
  }
  const std::string& procedureHrg = record.ensureValue(item::ProcHRG);
  if (!procedureHrg.empty()) {
    setHrg(record, procedureHrg, "P");
    return;
  }
  if (x62Hrg(record) || defaultHrg(record)) return;

  const TextList& procedures = record.ensureArray(item::Procedure);
  const bool withX622OrX623 =
      std::any_of(procedures.begin(), procedures.end(),
                  [](const std::string& code) { return code == "X622" || code == "X623"; });
  setHrg(record, attendanceHrg(record.ensureValue(item::FIRSTATT), withX622OrX623), "O");
}

bool AttendanceHrgStep::x62Hrg(Record& record) const {
  const TextList& procedures = record.ensureArray(item::Procedure);
  const RankedCode best = highestRanked(procedures, *procHier_, -1, [](const std::string& code) {
    return beginsWith(code, "X62");
  });
  if (!best.found()) return false;
  const std::string code = procedures[static_cast<std::size_t>(best.position)];
  TriggerMatch match;
  if (!engine_->findTrigger(record, core1Opcs_->findCode(code), match, false)) return false;
  if (beginsWith(match.entry->errorCode, "UZ")) {
    record.setValue(item::HRG_ERROR, match.entry->errorCode);
  }
  setHrg(record, match.entry->hrg, "P");
  return true;
}

bool AttendanceHrgStep::defaultHrg(Record& record) const {
  TriggerMatch match;
  if (!engine_->findTrigger(record, core5Default_->findCode("0"), match, false)) return false;
  setHrg(record, match.entry->hrg, "G");
  return true;
}

}  // namespace marrowby
