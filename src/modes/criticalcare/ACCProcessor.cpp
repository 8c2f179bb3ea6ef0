#include "modes/criticalcare/ACCProcessor.h"

namespace marrowby {

// An empty shell until the mode is built: it prepares nothing and reports that it could not run.
bool ACCProcessor::Prepare(const ReferenceData&) { return false; }
bool ACCProcessor::Process(Spell&) const { return false; }

}  // namespace marrowby
