#pragma once
// Everything one preparation builds: the six reference tables, the seven modes prepared from them
// and the mode table that requests are served from. Built whole by buildPreparedState and never
// changed afterwards, so request threads share it without locking.

#include <memory>
#include <string>

#include "containers/Status.h"
#include "modes/IModeProcessor.h"
#include "modes/apc/APCProcessor.h"
#include "modes/criticalcare/ACCProcessor.h"
#include "modes/criticalcare/NCCProcessor.h"
#include "modes/criticalcare/PCCProcessor.h"
#include "modes/emergency/EMProcessor.h"
#include "modes/outpatient/NACProcessor.h"
#include "modes/renal/RenalProcessor.h"
#include "tables/ReferenceData.h"

namespace marrowby {

struct PreparedState {
  PreparedState() = default;
  PreparedState(const PreparedState&) = delete;
  PreparedState& operator=(const PreparedState&) = delete;

  // Declaration order is construction order; the modes point into the tables, so they are
  // destroyed first.
  ReferenceData referenceData;
  RenalProcessor renal;
  NCCProcessor ncc;
  NACProcessor nac;
  ACCProcessor acc;
  APCProcessor apc;
  EMProcessor em;
  PCCProcessor pcc;
  ModeTable modeTable;
};

// The outcome of one preparation: a state when all six tables loaded (every mode registered, also
// those that could not prepare), and a status that is ok when every mode prepared. Its reasons, one
// per line: a table that cannot be read, or "mode APC could not prepare" followed by one line per
// binding the tables lack. Every loader runs, also after an earlier one failed. May raise
// TableLoadError, in which case nothing is built.
struct Preparation {
  std::unique_ptr<const PreparedState> state;
  Status status;
};
Preparation buildPreparedState(const std::string& folder, const std::string& key);

}  // namespace marrowby
