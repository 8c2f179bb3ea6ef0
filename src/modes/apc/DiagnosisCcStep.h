#pragma once
// Builds "DiagnosisCC", the diagnosis list that complication rules read: "Diagnosis" without the
// later codes that only restate the primary diagnosis (same category with 9 in fourth place, or the
// same code again).

#include "model/Record.h"

namespace marrowby {

class DiagnosisCcStep {
 public:
  // Always true. Appends to "DiagnosisCC", which it creates empty when absent, also when there are
  // no diagnoses; never creates "Diagnosis".
  bool run(Record& record) const;
};

}  // namespace marrowby
