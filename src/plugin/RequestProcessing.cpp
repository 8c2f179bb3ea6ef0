#include "plugin/RequestProcessing.h"

#include <cstddef>
#include <memory_resource>

#include "marrowby/protocol.h"
#include "plugin/RequestReader.h"
#include "plugin/ResponseWriter.h"
#include "rules/EngineError.h"
#include "trace/TraceRecorder.h"

namespace marrowby {
namespace {

// The first heap block of a request that outgrows the space on the stack; no heap is taken before.
constexpr std::size_t kOverflowBlock = 256 * 1024;

const IModeProcessor* findIn(const ModeTable& modes, std::string_view code) {
  auto it = modes.find(code);
  return it == modes.end() ? nullptr : it->second;
}

RunOutcome runMode(const IModeProcessor& mode, Spell& spell, TraceRecorder* trace) {
  bool ran = false;
  if (trace) {
    trace->begin(spell, mode.Code(), mode.OutputSpellFields(), mode.OutputEpisodeFields());
  }
  try {
    ran = mode.Process(spell);
  } catch (const EngineError&) {
    ran = false;  // the trace has it from the rule that raised it
  }
  if (trace) trace->finish(ran);
  if (ran) return RunOutcome::Ran;
  spell.addError(GroupingError(kPluginField, kInternalErrorMessage));
  return RunOutcome::Failed;
}

void serve(const ModeTable& modes, const char* text, Spell& spell, JsonWriter& writer,
           TraceRecorder* trace) {
  Request request;
  if (readRequest(text, request, spell)) {
    const IModeProcessor* mode = findIn(modes, request.group);
    RunOutcome outcome = RunOutcome::NoMode;
    if (mode) {
      outcome = runMode(*mode, spell, trace);
    } else {
      spell.addError(GroupingError(kPluginField, kUnknownModeMessage));
    }
    writeResponseMembers(writer, spell, request, mode, outcome);
  }
}

void writeTrace(JsonWriter& writer, const TraceRecorder* trace) {
  if (!trace) return;
  writer.key(MARROWBY_MEMBER_TRACE);
  writer.raw(trace->json(), rapidjson::kArrayType);
}

std::size_t respond(const ModeTable& modes, const char* request, char* buffer,
                    std::size_t capacity, TraceRecorder* trace) noexcept {
  if (!buffer || capacity < kMinimumResponseCapacity) return 0;
  ResponseBuffer out(buffer, capacity);
  // The entries of the request's records come from one arena, released at once on return; a
  // request of ordinary size fits in the space on the stack. A larger one (a long critical-care
  // spell) continues in blocks taken from the heap in one large piece rather than in many growing
  // ones: freeing those on every call made the C library hand the top of the heap back to the
  // system and fault it in again on the next call.
  alignas(std::max_align_t) char arenaSpace[8192];
  std::pmr::monotonic_buffer_resource overflow(kOverflowBlock);
  std::pmr::monotonic_buffer_resource arena(arenaSpace, sizeof arenaSpace, &overflow);
  Spell spell(&arena);
  try {
    JsonWriter writer(out);
    writer.startObject();
    serve(modes, request, spell, writer, trace);
    writeTrace(writer, trace);
    writer.endObject();
  } catch (...) {
    // Whatever stopped the call (an allocation failure on a huge request, an unexpected error in a
    // mode), the host gets a well-formed answer instead of an exception.
    try {
      out.reset();
      JsonWriter writer(out);
      writer.startObject();
      writeFailureMembers(writer, spell);
      writeTrace(writer, trace);
      writer.endObject();
    } catch (...) {
      return 0;
    }
  }
  return out.length();
}

}  // namespace

std::size_t serveRequest(const ModeTable& modes, const char* request, char* buffer,
                         std::size_t capacity) noexcept {
  return respond(modes, request, buffer, capacity, nullptr);
}

std::size_t serveTracedRequest(const ModeTable& modes, const char* request, char* buffer,
                               std::size_t capacity, TraceRecorder& trace) noexcept {
  return respond(modes, request, buffer, capacity, &trace);
}

}  // namespace marrowby
