#include "plugin/Singleton.h"

#include <atomic>

#include "plugin/Processor.h"

namespace marrowby {
namespace {

std::atomic<bool> created{false};

// The flag is set before the Processor's construction starts.
struct Instance {
  bool marked = (created.store(true, std::memory_order_relaxed), true);
  Processor processor;
};

}  // namespace

Processor& processorInstance() {
  // A function-local static is registered for destruction with this module, so it is destroyed
  // when the library is unloaded.
  static Instance instance;
  return instance.processor;
}

bool processorCreated() { return created.load(std::memory_order_relaxed); }

}  // namespace marrowby
