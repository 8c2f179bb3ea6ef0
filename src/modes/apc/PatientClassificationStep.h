#pragma once
// Classifies the record that carries a spell's spell-level items by age band ("AgeType") and
// admission type ("AdmiType", "AdmiTypeNE"), from its "PSSAge", "PSSCLASSPAT" and "ADMIMETH".
// Holds no bindings.

#include "model/Record.h"

namespace marrowby {

class PatientClassificationStep {
 public:
  // Always true. Never creates an input item; writes "AgeType" only when "PSSAge" holds a text,
  // and the admission types only when "PSSCLASSPAT" and "ADMIMETH" both do.
  bool run(Record& record) const;
};

}  // namespace marrowby
