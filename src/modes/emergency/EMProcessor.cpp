#include "modes/emergency/EMProcessor.h"

namespace marrowby {

// An empty shell until the mode is built: it prepares nothing and reports that it could not run.
bool EMProcessor::Prepare(const ReferenceData&) { return false; }
bool EMProcessor::Process(Spell&) const { return false; }

}  // namespace marrowby
