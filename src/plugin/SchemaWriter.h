#pragma once
// Writes the schema document: per mode its identity, episode limit and the four field arrays with
// the input fields' attributes.

#include <cstddef>

#include "modes/IModeProcessor.h"

namespace marrowby {

// The CS_GetSchema answer, with the buffer rules of a response but no minimum capacity: the
// document length plus one when it fitted, else its full length (also for a null buffer or a zero
// capacity, which write nothing). Modes missing from the table are left out, so before a good
// preparation "Modes" is empty.
std::size_t writeSchema(const ModeTable& modes, char* buffer, std::size_t capacity);

}  // namespace marrowby
