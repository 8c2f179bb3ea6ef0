// "marrowby group --gather-spells", run as the built program on the demo tables: the rows of one
// SpellId form one spell wherever they stand in a CSV file, and the spells come in the order of
// their first rows; an input that cannot be read twice is refused.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GroupToolSupport.h"
#include "support/TableFixture.h"

namespace marrowby {
namespace {

using testing::group;
using testing::kRequests;
using testing::lines;
using testing::readFile;
using testing::TempFolder;
using testing::ToolResult;
using testing::writeFile;

const std::string kEmHeader = "SpellId,Id,Group,Age,AEPatGroup,Invest,Treat\n";

// The demo APC file with the rows of each five spells dealt out in turn (A1 B1 C1 A2 B2 ...):
// gathered, it answers exactly as the file itself, where each spell's rows stand together.
TEST(GroupGatherSpells, AScatteredFileAnswersAsTheSortedOne) {
  TempFolder folder;
  const std::vector<std::string> rows = lines(readFile(kRequests + "apc.csv"));
  std::vector<std::string> order;
  std::map<std::string, std::vector<std::string>> spells;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::string id = rows[i].substr(0, rows[i].find(','));
    if (spells[id].empty()) order.push_back(id);
    spells[id].push_back(rows[i]);
  }
  ASSERT_EQ(rows[0].substr(0, 8), "SpellId,");
  std::string scattered = rows[0] + "\n";
  for (std::size_t start = 0; start < order.size(); start += 5) {
    for (std::size_t row = 0;; ++row) {
      bool any = false;
      for (std::size_t s = start; s < order.size() && s < start + 5; ++s) {
        const std::vector<std::string>& of = spells[order[s]];
        if (row < of.size()) scattered += of[row] + "\n";
        any = any || row < of.size();
      }
      if (!any) break;
    }
  }
  writeFile(folder.path() + "scattered.csv", scattered);
  ASSERT_NE(scattered, readFile(kRequests + "apc.csv"));

  const ToolResult sorted = group({kRequests + "apc.csv", "--spells", folder.path() + "sorted-spells.csv"});
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--strict"}}) {
    std::vector<std::string> arguments = {"--gather-spells", folder.path() + "scattered.csv", "--spells",
                                          folder.path() + "spells.csv"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ToolResult gathered = group(arguments);
    EXPECT_EQ(gathered.exitCode, sorted.exitCode) << gathered.err;
    EXPECT_EQ(gathered.out, sorted.out);
    EXPECT_EQ(readFile(folder.path() + "spells.csv"), readFile(folder.path() + "sorted-spells.csv"));
    EXPECT_EQ(gathered.err.find("comes back"), std::string::npos) << gathered.err;
  }
  // Without gathering, the same file splits its spells.
  EXPECT_NE(group({folder.path() + "scattered.csv"}).err.find("comes back"), std::string::npos);
}

// A row that cannot be sent keeps its place among the spells by its line, and is named by it; a
// quoted row is read back whole.
TEST(GroupGatherSpells, RowsThatCannotBeSentKeepTheirPlaceAndLine) {
  TempFolder folder;
  writeFile(folder.path() + "in.csv", kEmHeader +
                                          "E1,1,EM,34,10,05,05\n"
                                          "E2,1,EM,34,10,05,05\n"
                                          "bad\n"
                                          "E1,2,EM,34,80,01,\n"
                                          "E3,1,EM,34,80,01,\n"
                                          "E2,2,EM,\"34\",10,05,05\n");
  const ToolResult result = group({"--gather-spells", folder.path() + "in.csv"});
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_EQ(result.out,
            "SpellId,Id,Success,HRG,Errors,SpellErrors\n"
            "E1,1,true,VE04A,,\n"
            "E1,2,true,VE13Z,,\n"
            "E2,1,true,VE04A,,\n"
            "E2,2,true,VE04A,,\n"
            "E3,1,true,VE13Z,,\n");
  EXPECT_NE(result.err.find("in.csv, line 4: the row has 1 fields, the header 7"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("spells:    3 read, 3 grouped"), std::string::npos) << result.err;
}

TEST(GroupGatherSpells, AnInputThatCannotBeReadTwiceIsRefused) {
  TempFolder folder;
  writeFile(folder.path() + "in.jsonl", "{}\n");
  // A row's offset in a decoded file is not that of its bytes.
  std::string utf16 = "\xFF\xFE";
  for (const char c : kEmHeader + "E1,1,EM,34,10,05,05\n") utf16 += std::string{c, '\0'};
  writeFile(folder.path() + "utf16.csv", utf16);
  writeFile(folder.path() + "in.csv", kEmHeader + "E1,1,EM,34,10,05,05\n");
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--format", "csv", "-"}, "--gather-spells reads its input twice: name a file, not standard input"},
      // Standard input named as a file, here not a regular file.
      {{"--format", "csv", "/dev/stdin"},
       "the input /dev/stdin is not a file that can be read twice, as --gather-spells needs: save it to a "
       "file first"},
      {{folder.path() + "in.jsonl"}, "--gather-spells gathers the rows of CSV input; JSON lines are sent a request each"},
      {{folder.path() + "utf16.csv"},
       "utf16.csv is read as UTF-16LE, and --gather-spells reads UTF-8 files only: save it as UTF-8 first"},
      {{"--encoding", "cp1252", folder.path() + "in.csv"},
       "in.csv is read as cp1252, and --gather-spells reads UTF-8 files only: save it as UTF-8 first"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--gather-spells"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ToolResult result = group(arguments);
    EXPECT_EQ(result.exitCode, 2) << c.message;
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace marrowby
