// Placeholder until the schema writer lands.
#include "plugin/Processor.h"

namespace marrowby {
size_t Processor::GetSchema(char*, size_t) { return 0; }
}  // namespace marrowby
