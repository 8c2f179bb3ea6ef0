#pragma once
// Reads a request text into a Spell with its episodes, in one pass over the text with rapidjson's
// SAX reader, so no document tree is built. The recursive reader reads nesting up to a small
// depth; a deeper request is read again with the iterative reader, so no nesting depth can exhaust
// the stack.
//
// Members of "Spell" and of each episode are stored in document order exactly as received, each
// text whole with its length (an escaped NUL is one of its bytes): texts into values (a later text replaces an earlier one), arrays into
// arrays (text elements appended, other elements skipped; the entry exists even when empty).
// Other value types are ignored. Of the root members only the first "Group", "Spell",
// "ExtraSpellItems" and "ExtraEpisodeItems" count.

#include <string>
#include <vector>

#include "model/Record.h"

namespace marrowby {

struct Request {
  std::string group;
  // Present when the first "ExtraSpellItems" / "ExtraEpisodeItems" member is an array.
  bool hasExtraSpellItems = false;
  bool hasExtraEpisodeItems = false;
  std::vector<std::string> extraSpellItems;
  std::vector<std::string> extraEpisodeItems;
};

// True when text is one JSON document with an object root, a text "Group" and an object "Spell"
// whose members named "Episodes..." are arrays of objects; then request and spell are filled.
// False for anything else (the caller answers "{}"); spell may then hold part of the request.
// REQUIRES: spell is empty. May throw std::bad_alloc.
bool readRequest(const char* text, Request& request, Spell& spell);

}  // namespace marrowby
