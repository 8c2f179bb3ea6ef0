#pragma once
// Counts one grouping answer into the summary in a single pass over its text (a second one, by
// rapidjson's reader, for a text that is not of the plain shape of PlainJsonReader), building no
// document: for the runs whose outputs need nothing from an answer but its counts (JSON lines
// written as they came). The counts are those that reading the answer as a document gives: of
// each object only the first member of a name counts, an "Errors" element that is no object counts
// as an error without field and message, an "Episodes" element that is no object is passed over.

#include <cstddef>

#include "host/answers/GroupSummary.h"

namespace marrowby::host {

// Counts the answer into summary and, when given, byMode; false when it is not a grouping answer
// (not a JSON object whose first "Episodes" member is an array), and then nothing is counted.
// REQUIRES: text is NUL-terminated and may be overwritten (it is read in place).
bool countResponse(char* text, GroupSummary& summary, ModeCounts* byMode);

}  // namespace marrowby::host
