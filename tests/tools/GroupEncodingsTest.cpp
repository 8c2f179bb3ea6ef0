// The encodings of the inputs that data teams export, run as the built program on the demo
// tables: UTF-16 known by its byte order mark (as a spreadsheet's "Unicode text" is written),
// Windows-1252 and Latin-1 when named, and the lines of a UTF-8 read that hold other bytes named
// once at the end. The answers are UTF-8 whatever the input was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GroupToolSupport.h"
#include "support/TableFixture.h"

namespace marrowby {
namespace {

using testing::group;
using testing::occurrences;
using testing::TempFolder;
using testing::ToolResult;
using testing::writeFile;

// UTF-8 text as UTF-16 with its byte order mark. REQUIRES: text is ASCII but for "é" and "€".
std::string utf16(const std::string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  auto unit = [&out, bigEndian](unsigned value) {
    const char high = static_cast<char>(value >> 8), low = static_cast<char>(value & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\xC3\xA9") == 0) {
      unit(0xE9);
      ++i;
    } else if (text.compare(i, 3, "\xE2\x82\xAC") == 0) {
      unit(0x20AC);
      i += 2;
    } else {
      unit(static_cast<unsigned char>(text[i]));
    }
  }
  return out;
}

const std::string kTabHeader = "SpellId\tId\tGroup\tAge\tAEPatGroup\tInvest\tTreat\r\n";
const std::string kTabRows = kTabHeader + "E1\t1\tEM\t34\t10\t05\t05\r\nE2\t1\tEM\t34\t10\t05\tcaf\xC3\xA9 \xE2\x82\xAC\r\n";
const std::string kTabAnswers =
    "SpellId\tId\tSuccess\tHRG\tErrors\tSpellErrors\nE1\t1\ttrue\tVE04A\t\t\n"
    "E2\t1\tfalse\tUZ01Z\tTreat[0]: is invalid (caf\xC3\xA9 \xE2\x82\xAC)\t\n";
const std::string kEmRequest =
    R"({"Group":"EM","Spell":{"Id":"E1","Episodes":[{"Id":"1","Age":"34","AEPatGroup":"10","Invest":["05"],"Treat":["05"]}]}})";

struct EncodingCase {
  std::string name;
  std::vector<std::string> options;
  std::string fileName;
  std::string input;
  int exitCode;
  std::string output;
  std::vector<std::string> messages;  // each once on standard error
};

const std::vector<EncodingCase> kEncodingCases = {
    {"a spreadsheet's Unicode text (UTF-16, little end first) is read as UTF-16",
     {"--delimiter", "tab"}, "in.txt.csv", utf16(kTabRows, false), 0, kTabAnswers, {}},
    {"UTF-16 with the big end first too",
     {"--delimiter", "tab"}, "in.csv", utf16(kTabRows, true), 0, kTabAnswers, {}},
    {"JSON lines in UTF-16",
     {}, "in.jsonl", utf16(kEmRequest + "\r\n", false), 0,
     R"({"Success":true,"Id":"E1","Episodes":[{"Id":"1","Success":true,"HRG":"VE04A"}]})" "\n", {}},
    {"a Windows export read as cp1252",
     {"--delimiter", "tab", "--encoding", "cp1252"}, "in.csv",
     kTabHeader + "E1\t1\tEM\t34\t10\t05\t05\r\nE2\t1\tEM\t34\t10\t05\tcaf\xE9 \x80\r\n", 0, kTabAnswers, {}},
    {"a byte that cp1252 leaves unassigned is read as U+FFFD and counted",
     {"--delimiter", "tab", "--encoding", "CP1252"}, "in.csv",
     kTabHeader + "E1\t1\tEM\t34\t10\t05\t05\r\nE2\t1\tEM\t34\t10\t05\tcaf\xE9 \x81\r\n", 0,
     "SpellId\tId\tSuccess\tHRG\tErrors\tSpellErrors\nE1\t1\ttrue\tVE04A\t\t\n"
     "E2\t1\tfalse\tUZ01Z\tTreat[0]: is invalid (caf\xC3\xA9 \xEF\xBF\xBD)\t\n",
     {"warning: the input in.csv: 1 character could not be read as cp1252 and is sent as U+FFFD"}},
    {"latin1",
     {"--encoding", "latin1"}, "in.csv",
     "SpellId,Id,Group,Age,AEPatGroup,Invest,Treat\nE1,1,EM,34,10,05,caf\xE9\nE2,1,EM,34,10,05,05\n", 0,
     "SpellId,Id,Success,HRG,Errors,SpellErrors\nE1,1,false,UZ01Z,Treat[0]: is invalid (caf\xC3\xA9),\n"
     "E2,1,true,VE04A,,\n", {}},
    {"lines of a UTF-8 read that hold other bytes are counted and the first named; their records are sent",
     {}, "in.csv",
     "SpellId,Id,Group,Age,AEPatGroup,Invest,Treat\nE1,1,EM,34,10,05,caf\xC3\xA9\nE2,1,EM,34,10,05,caf\xE9\n"
     "E3,1,EM,34,10,05,05\nE4,1,EM,34,10,05,\xED\xA0\x80\n",
     0,
     "SpellId,Id,Success,HRG,Errors,SpellErrors\nE1,1,false,UZ01Z,Treat[0]: is invalid (caf\xC3\xA9),\n"
     "E2,1,false,UZ01Z,Treat[0]: is invalid (caf\xE9),\nE3,1,true,VE04A,,\n"
     "E4,1,false,UZ01Z,Treat[0]: is invalid (\xED\xA0\x80),\n",
     {"warning: the input in.csv: 2 lines hold bytes that are not UTF-8, the first line 3; their records "
      "were sent as read (a Windows export reads with --encoding cp1252)\n"}},
};

TEST(GroupEncodings, InputsAreReadInTheirEncodingAndAnsweredInUtf8) {
  for (const EncodingCase& c : kEncodingCases) {
    TempFolder folder;
    writeFile(folder.path() + c.fileName, c.input);
    std::vector<std::string> arguments = c.options;
    arguments.push_back(folder.path() + c.fileName);
    const ToolResult result = group(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.err;
    EXPECT_EQ(result.out, c.output) << c.name << "\n" << result.err;
    for (const std::string& message : c.messages) {
      EXPECT_EQ(occurrences(result.err, message.substr(message.find("in.csv"))), 1u)
          << c.name << ": " << message << "\n" << result.err;
    }
    if (c.messages.empty()) {
      EXPECT_EQ(result.err.find("warning"), std::string::npos) << c.name << "\n" << result.err;
    }
  }
}

TEST(GroupEncodings, AnUnknownEncodingIsACommandLineError) {
  TempFolder folder;
  writeFile(folder.path() + "in.csv", kTabRows);
  const ToolResult result = group({"--encoding", "ebcdic", folder.path() + "in.csv"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("--encoding takes utf-8, cp1252 or latin1 (a UTF-16 file is known by its byte "
                            "order mark), not 'ebcdic'"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace marrowby
