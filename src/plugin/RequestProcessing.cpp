// Placeholder until request processing lands.
#include "plugin/Processor.h"

namespace marrowby {
size_t Processor::Process(void*, const char*, char*, size_t) { return 0; }
}  // namespace marrowby
