#include "modes/renal/RenalProcessor.h"

namespace marrowby {

// An empty shell until the mode is built: it prepares nothing and reports that it could not run.
bool RenalProcessor::Prepare(const ReferenceData&) { return false; }
bool RenalProcessor::Process(Spell&) const { return false; }

}  // namespace marrowby
