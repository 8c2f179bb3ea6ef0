// Placeholder until preparation lands.
#include "plugin/Processor.h"

namespace marrowby {
bool Processor::Prepare(const char*) { return false; }
int Processor::PrepareChecked(const char*, std::string& message) {
  message = "not built yet";
  return 0;
}
}  // namespace marrowby
