#include "modes/outpatient/NACProcessor.h"

namespace marrowby {

// An empty shell until the mode is built: it prepares nothing and reports that it could not run.
bool NACProcessor::Prepare(const ReferenceData&) { return false; }
bool NACProcessor::Process(Spell&) const { return false; }

}  // namespace marrowby
