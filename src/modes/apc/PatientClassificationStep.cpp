#include "modes/apc/PatientClassificationStep.h"

#include <optional>
#include <string>

#include "model/ItemNames.h"
#include "model/Numbers.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {

constexpr int kAdultFrom = 19;

}  // namespace

bool PatientClassificationStep::run(Record& record) const {
  const trace::StepScope traced(record, "patient classification");
  if (const std::string* age = record.findValue(item::PSSAge); age != nullptr && !age->empty()) {
    // Leading white space, an optional sign, then at least one digit; the number ends at the first
    // non-digit. No digits, or a value outside int: no age type.
    const std::optional<int> years = leadingInt(*age);
    record.setValue(item::AgeType, !years ? "" : *years >= kAdultFrom ? "Adult" : "Child");
  }

  const std::string* patientClass = record.findValue(item::PSSCLASSPAT);
  const std::string* method = record.findValue(item::ADMIMETH);
  if (patientClass == nullptr || patientClass->empty() || method == nullptr || method->empty()) {
    return true;
  }
  // Copied: the writes below may add entries next to the ones read.
  const std::string classText = *patientClass;
  const char methodGroup = (*method)[0];

  const char* admissionType = nullptr;
  if (methodGroup != '1') {
    admissionType = "NON";
  } else if (classText == "1") {
    admissionType = "ELE";
  } else if (classText == "2") {
    admissionType = "DAY";
  } else if (classText == "3" || classText == "4") {
    admissionType = "REG";
  }
  if (admissionType != nullptr) record.setValue(item::AdmiType, admissionType);
  record.setValue(item::AdmiTypeNE, classText == "1" && methodGroup == '2' ? "EMR" : "");
  return true;
}

}  // namespace marrowby
