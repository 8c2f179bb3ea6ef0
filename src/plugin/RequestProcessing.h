#pragma once
// Serves one grouping request against a table of modes: reads the request into a Spell, runs the
// mode the request names and writes the response. Only reads the modes, so any number of threads
// may serve requests at once.

#include <cstddef>

#include "modes/IModeProcessor.h"

namespace marrowby {

class TraceRecorder;

inline constexpr std::size_t kMinimumResponseCapacity = 256;

// The CS_Process answer: 0 when buffer is null or capacity below 256 (nothing written); else the
// response length plus one when it fitted, or its full length when it was cut. Never throws:
// anything unexpected rebuilds the response from byte 0 as a failed run.
std::size_t serveRequest(const ModeTable& modes, const char* request, char* buffer,
                         std::size_t capacity) noexcept;

// serveRequest that records the grouping into trace and answers the same response with one more
// member at its end, "Trace": the recorded events. REQUIRES: trace is the thread's active recorder.
std::size_t serveTracedRequest(const ModeTable& modes, const char* request, char* buffer,
                               std::size_t capacity, TraceRecorder& trace) noexcept;

}  // namespace marrowby
