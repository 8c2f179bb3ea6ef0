#include "modes/apc/APCProcessor.h"

namespace marrowby {

// An empty shell until the mode is built: it prepares nothing and reports that it could not run.
bool APCProcessor::Prepare(const ReferenceData&) { return false; }
bool APCProcessor::Process(Spell&) const { return false; }

}  // namespace marrowby
