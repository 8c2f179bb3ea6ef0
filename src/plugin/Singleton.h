#pragma once
// The process-wide Processor behind the exports: created on first use by a working export and
// destroyed at library unload (process exit or dlclose), members in reverse order of construction.

namespace marrowby {

class Processor;

// Creates the instance on the first call (thread-safe); may throw what construction throws.
Processor& processorInstance();
// Whether the instance has been created; identity exports never create it.
bool processorCreated();

}  // namespace marrowby
