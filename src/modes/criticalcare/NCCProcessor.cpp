#include "modes/criticalcare/NCCProcessor.h"

namespace marrowby {

// An empty shell until the mode is built: it prepares nothing and reports that it could not run.
bool NCCProcessor::Prepare(const ReferenceData&) { return false; }
bool NCCProcessor::Process(Spell&) const { return false; }

}  // namespace marrowby
