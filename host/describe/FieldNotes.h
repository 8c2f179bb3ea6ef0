#pragma once
// What each input and output field of each mode means, in the words of the field guide that
// "marrowby schema --describe" prints (and docs/fields.md holds). The schema says which fields a
// mode takes and gives and with which attributes; these notes say what they are.

#include <string>
#include <utility>
#include <vector>

namespace marrowby::host {

enum class FieldSide { InputSpell, InputEpisode, OutputSpell, OutputEpisode };

// The note for a field of a mode on one side; null when there is none. The most specific note
// wins: this mode and side, then this mode on either side of its level, then every mode.
// The text stays valid for the life of the program.
const char* fieldNote(const std::string& mode, FieldSide side, const std::string& field);

// What one schema attribute means for a host ("required", "default", ...); null when unknown.
const char* attributeNote(const std::string& attribute);

// The guide's general sections: formats, and the codes of this system (HRG "UZ01Z", the
// "GroupingMethodFlag" letters, the critical-care "Flag", "SpellReportFlag", the elements of
// "UnbundledHRG", errors). Each is a heading and its Markdown body.
const std::vector<std::pair<std::string, std::string>>& guideSections();

}  // namespace marrowby::host
