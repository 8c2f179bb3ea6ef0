#pragma once
// Writes the response of one request from its Spell.

#include <string_view>

#include "marrowby/protocol.h"
#include "model/Record.h"
#include "modes/IModeProcessor.h"
#include "plugin/JsonWriter.h"
#include "plugin/RequestReader.h"

namespace marrowby {

// How the mode run ended; only Ran writes output fields, and Failed writes every "Success" false.
enum class RunOutcome { NoMode, Ran, Failed };

// Writes the members of the response object ("Success", "Errors", the spell output, "Episodes")
// into an open root object. REQUIRES: mode is not null when outcome is Ran.
void writeResponseMembers(JsonWriter& writer, const Spell& spell, const Request& request,
                          const IModeProcessor* mode, RunOutcome outcome);

// The answer when something unexpected stopped the call: "Success": false, the one spell error
// "PLUGIN" / "Internal grouping processor error", and each episode's "Id" with "Success": false.
// Allocates nothing, so it can be written after an allocation failure.
void writeFailureMembers(JsonWriter& writer, const Spell& spell);

// The field-writing rule: a registered name held in the record's map of its kind is written as a
// member; anything else writes nothing.
void writeField(JsonWriter& writer, const Record& record, std::string_view name);
void writeField(JsonWriter& writer, const Record& record, ItemName item);

inline constexpr std::string_view kUnknownModeMessage = MARROWBY_UNKNOWN_MODE_MESSAGE;
inline constexpr std::string_view kInternalErrorMessage = MARROWBY_INTERNAL_ERROR_MESSAGE;
inline constexpr std::string_view kPluginField = MARROWBY_FIELD_PLUGIN;

}  // namespace marrowby
