// Texts of the input echoed on standard error: no control character reaches the terminal.
#include <gtest/gtest.h>

#include <string>

#include "host/base/TerminalText.h"

namespace marrowby::host {
namespace {

TEST(TerminalText, ControlCharactersAreEscaped) {
  struct Case {
    std::string text, escaped, inLines;
  };
  const Case cases[] = {
      {"S\x1b[2J", "S\\x1b[2J", "S\\x1b[2J"},
      {std::string("a\0b", 3), "a\\x00b", "a\\x00b"},
      {"one\ntwo\r\t\x7f", "one\\x0atwo\\x0d\\x09\\x7f", "one\ntwo\\x0d\\x09\\x7f"},
      // A C1 control in UTF-8 (U+009B, which some terminals take as ESC [) goes too; other
      // UTF-8 and bytes that are no UTF-8 stay.
      {"\xc2\x9b" "2J", "\\xc2\\x9b2J", "\\xc2\\x9b2J"},
      {"caf\xc3\xa9 \xc2\xa0 \x80\xc2", "caf\xc3\xa9 \xc2\xa0 \x80\xc2", "caf\xc3\xa9 \xc2\xa0 \x80\xc2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escapeControls(c.text), c.escaped) << c.escaped;
    EXPECT_EQ(escapeControlsInLines(c.text), c.inLines) << c.escaped;
  }
}

}  // namespace
}  // namespace marrowby::host
