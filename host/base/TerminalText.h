#pragma once
// Texts from the input (SpellIds, cells, file names) echoed in messages on standard error, made
// safe for a terminal: a control character could otherwise clear the screen, move the cursor or
// end a line where none ends. Each control byte (0x00 to 0x1F, 0x7F) becomes \xNN, and so do the
// two bytes of a C1 control written in UTF-8 (U+0080 to U+009F, which some terminals obey too).
// Every other byte, UTF-8 or not, is kept.

#include <string>
#include <string_view>

namespace marrowby::host {

// text with every control character escaped.
std::string escapeControls(std::string_view text);

// A message of one or more lines: the line feeds that end its lines are kept, every other control
// character escaped.
std::string escapeControlsInLines(std::string_view text);

}  // namespace marrowby::host
