// A request longer than --max-request (1 MiB by default) is not sent: it is named with its line
// and its size, as a malformed record is (exit 3), and the records around it are answered as they
// would be without it, on any number of threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TableFixture.h"
#include "tools/GroupToolSupport.h"

namespace marrowby::testing {
namespace {

const std::string kRequest =
    R"({"Group":"EM","Spell":{"Id":"E1","Episodes":[{"Id":"1","Age":"34","AEPatGroup":"10","Invest":["05","12"],"Treat":["05"]}]}})";
const std::string kAnswer = R"({"Success":true,"Id":"E1","Episodes":[{"Id":"1","Success":true,"HRG":"VE03Z"}]})";

// An EM request of exactly length bytes, padded by a member the plug-in passes over.
std::string requestOf(std::size_t length) {
  const std::string head = R"({"Group":"EM","Spell":{"Id":"E1","Pad":")";
  const std::string tail =
      R"(","Episodes":[{"Id":"1","Age":"34","AEPatGroup":"10","Invest":["05","12"],"Treat":["05"]}]}})";
  return head + std::string(length - head.size() - tail.size(), 'x') + tail;
}

std::string refusal(std::size_t line, std::size_t length, std::size_t most) {
  return "in.jsonl, line " + std::to_string(line) + ": the request is " + std::to_string(length) +
         " bytes, more than the " + std::to_string(most) + " that --max-request allows: not sent\n";
}

TEST(GroupMaxRequest, ALongerRequestIsNamedAndCostsNoOtherRecord) {
  struct Case {
    std::vector<std::string> options;
    std::size_t length;  // of the request on line at
    bool refused;
    std::size_t at = 2;  // past the first 1024 requests, it is read in a block of lines
  };
  const Case cases[] = {
      {{}, 1u << 20, false},
      {{}, (1u << 20) + 1, true},
      {{"--max-request", "2000"}, 2000, false},
      {{"--max-request", "2000", "--jobs", "3"}, 2001, true},
      {{"--max-request", "2000", "--jobs", "3"}, 2001, true, 1500},
      {{}, 3u << 20, true, 1500},
      {{"--max-request", "1K"}, 1025, true},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    std::string input;
    for (std::size_t i = 1; i <= 1600; ++i) input += (i == c.at ? requestOf(c.length) : kRequest) + "\n";
    writeFile(folder.path() + "in.jsonl", input);
    std::vector<std::string> arguments = c.options;
    arguments.push_back(folder.path() + "in.jsonl");
    const ToolResult result = group(arguments);
    const std::vector<std::string> out = lines(result.out);
    ASSERT_EQ(out.size(), 1600u) << c.length;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (i + 1 != c.at) {
        EXPECT_EQ(out[i], kAnswer) << c.length << " line " << i + 1;
      }
    }
    const std::size_t most = c.options.empty() ? (1u << 20) : c.options[1] == "1K" ? 1024 : 2000;
    if (c.refused) {
      EXPECT_EQ(result.exitCode, 3) << result.err;
      EXPECT_EQ(out[c.at - 1], "{}");
      EXPECT_NE(result.err.find(refusal(c.at, c.length, most)), std::string::npos) << result.err;
      EXPECT_NE(result.err.find("  not sent: 1 records (0 malformed, 1 longer than --max-request; see above)\n"),
                std::string::npos)
          << result.err;
    } else {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(out[c.at - 1], kAnswer);
    }
  }
}

// The request of a CSV spell is measured as it is built from its rows: a spell of many rows is
// named with its SpellId, its lines and rows (a quoted cell over two lines in its last row), and
// the spells after it are grouped.
TEST(GroupMaxRequest, ACsvSpellWhoseRequestIsLongerIsNamedWithItsLines) {
  TempFolder folder;
  std::string csv = "SpellId,Id,Group,Age,AEPatGroup,Invest,Treat\nE1,1,EM,34,10,05;12,05\n";
  for (int i = 0; i < 99; ++i) csv += "LONG," + std::to_string(i) + ",EM,34,10,05;12,05\n";
  csv += "LONG,99,EM,34,10,\"05;\n12\",05\n";
  csv += "E2,1,EM,34,10,05;12,05\n";
  writeFile(folder.path() + "in.csv", csv);
  const ToolResult result =
      group({"--max-request", "4K", folder.path() + "in.csv", "-o", folder.path() + "out.csv"});
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_EQ(readFile(folder.path() + "out.csv"),
            "SpellId,Id,Success,HRG,Errors,SpellErrors\n"
            "E1,1,true,VE03Z,,\n"
            "E2,1,true,VE03Z,,\n");
  EXPECT_NE(result.err.find("in.csv, line 3: spell LONG (lines 3 to 103, 100 rows): the request is "),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find(" bytes, more than the 4096 that --max-request allows: not sent\n"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("  not sent: 1 records (0 malformed, 1 longer than --max-request; see above)\n"),
            std::string::npos)
      << result.err;
}

TEST(GroupMaxRequest, AWrongSizeIsAUsageError) {
  for (const char* wrong : {"0", "12X", "-5", "1.5M", "99999999999999999999"}) {
    const ToolResult result = group({"--max-request", wrong, kRequests + "em.jsonl"});
    EXPECT_EQ(result.exitCode, 2) << wrong;
    EXPECT_NE(result.err.find("--max-request takes a number of bytes above 0 (1048576, 1024K or 1M), not '" +
                              std::string(wrong) + "'"),
              std::string::npos)
        << result.err;
  }
}

}  // namespace
}  // namespace marrowby::testing
