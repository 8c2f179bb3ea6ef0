#include "modes/criticalcare/PCCProcessor.h"

namespace marrowby {

// An empty shell until the mode is built: it prepares nothing and reports that it could not run.
bool PCCProcessor::Prepare(const ReferenceData&) { return false; }
bool PCCProcessor::Process(Spell&) const { return false; }

}  // namespace marrowby
