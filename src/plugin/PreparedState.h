#pragma once
// Everything one preparation builds: the six reference tables, the seven modes prepared from them
// and the mode table that requests are served from. Built whole by buildPreparedState and never
// changed afterwards, so request threads share it without locking.

#include <memory>
#include <optional>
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
#include "tables/TableLoadError.h"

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
// per line, name the files: a table that cannot be read (with the system's reason), whose text is
// damaged (its first damaged row) or that names a missing rule or list, each table that is empty,
// then "mode APC could not prepare" followed by one line per binding the tables lack. When every
// table deciphers to no table text from its first row on, the one reason is that the table key may
// be wrong. Every loader runs, also after an earlier one failed, until one raises TableLoadError.
struct Preparation {
  std::unique_ptr<const PreparedState> state;
  Status status;
  // A table was refused for what it holds: damaged, not deciphering to table text, or naming a
  // missing rule or list.
  bool tablesRefused = false;
  // What a loader raised when no table before it was damaged: CS_Prepare raises it again.
  std::optional<TableLoadError> loadError;
};
// folder is a plain prefix of the file names; a text without a trailing '/' that names a folder,
// and under which as a prefix no table file exists, is read as that folder.
Preparation buildPreparedState(const std::string& folder, const std::string& key);

}  // namespace marrowby
