#pragma once
// The processors a run may use.

namespace marrowby::host {

// The CPUs this process may run on (its affinity), which may be fewer than the machine has.
unsigned availableCpus();

}  // namespace marrowby::host
