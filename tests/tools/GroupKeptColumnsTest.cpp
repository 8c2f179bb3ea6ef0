// The analyst's own columns in the CSV answers of "marrowby group" (--keep), and the Defaulted
// column that --apply-schema adds, run as the built program on the demo tables.
#include <gtest/gtest.h>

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

const std::string kEm = "SpellId,Id,Group,Ward,age,AEPatGroup,Invest,Treat\n"
                        "E1,1,EM,W1,34,10,05,05\n"
                        "E1,2,EM,W2,,10,05,05\n"
                        "E2,1,EM,\"W,3\",34,10,05,05\n";

struct KeepCase {
  std::string name;
  std::vector<std::string> options;  // before the input file
  std::string input;
  int exitCode;
  std::string output;  // the whole standard output
  std::string spells;  // the whole --spells file, when the case writes one
  std::string message;  // on standard error
  std::string fileName = "in.csv";
};

const std::vector<KeepCase> kKeepCases = {
    {"a kept column follows SpellId, Id, in any case, and spells keep their first row's",
     {"--keep", "ward"},
     kEm,
     0,
     "SpellId,Id,Ward,Success,HRG,Errors,SpellErrors\n"
     "E1,1,W1,true,VE04A,,\nE1,2,W2,false,UZ01Z,Age: is blank,\nE2,1,\"W,3\",true,VE04A,,\n",
     "SpellId,Ward,Success,Errors\nE1,W1,false,episodes failed: 2\nE2,\"W,3\",true,\n",
     "column age is read as Age"},
    {"several kept columns in the order named, a field among them, still sent",
     {"--keep", "AEPatGroup, Ward"},
     "SpellId,Id,Group,Ward,Age,AEPatGroup,Invest,Treat\nE1,1,EM,W1,34,10,05,05\nE2,1,EM,,34,,05,05\n",
     0,
     "SpellId,Id,AEPatGroup,Ward,Success,HRG,Errors,SpellErrors\n"
     "E1,1,10,W1,true,VE04A,,\nE2,1,,,true,VE04A,,\n",
     "",
     ""},
    {"an unknown column is refused, naming it",
     {"--keep", "Ward,PatientId"},
     kEm,
     2,
     "",
     "",
     "in.csv has no column PatientId to keep (--keep)"},
    {"a column the output has already is refused",
     {"--keep", "HRG"},
     "SpellId,Id,Group,HRG,Age,AEPatGroup,Invest,Treat\nE1,1,EM,X,34,10,05,05\n",
     2,
     "",
     "",
     "has its column HRG kept (--keep), but the output has a column HRG of its own"},
    {"JSON lines input is refused",
     {"--keep", "Ward"},
     "{\"Group\":\"EM\",\"Spell\":{\"Id\":\"E1\",\"Episodes\":[{\"Id\":\"1\"}]}}\n",
     2,
     "",
     "",
     "--keep copies columns of CSV input; JSON lines have none",
     "in.jsonl"},
    {"JSON lines output is refused: those answers are the plug-in's own",
     {"--keep", "Ward", "--output-format", "jsonl"},
     kEm,
     2,
     "",
     "",
     "--keep copies columns into CSV output, and JSON lines answers are the plug-in's own"},
};

TEST(GroupKeptColumns, KeptColumnsAreCopiedIntoEveryRowOrRefused) {
  for (const KeepCase& c : kKeepCases) {
    TempFolder folder;
    writeFile(folder.path() + c.fileName, c.input);
    std::vector<std::string> arguments = c.options;
    if (!c.spells.empty()) arguments.insert(arguments.end(), {"--spells", folder.path() + "spells.csv"});
    arguments.push_back(folder.path() + c.fileName);
    const ToolResult result = group(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.name << "\n" << result.err;
    EXPECT_EQ(result.out, c.output) << c.name << "\n" << result.err;
    if (!c.spells.empty()) {
      EXPECT_EQ(readFile(folder.path() + "spells.csv"), c.spells) << c.name;
    }
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << "\n" << result.err;
    // A kept column is the analyst's own, not a misspelt field.
    EXPECT_EQ(result.err.find("Ward is not an input field"), std::string::npos) << c.name << "\n" << result.err;
  }
}

// The demo's first admitted-care row as it is, and again with its Age and SEX cells empty: only
// the second row is given defaults, and its Defaulted cell names them in the mode's order.
TEST(GroupKeptColumns, TheSchemaAppliedNamesEachRowsDefaultedFields) {
  const std::vector<std::string> demo = lines(readFile(kRequests + "apc.csv"));
  const std::string row = demo[1];
  std::string bare = row;
  bare.replace(bare.find(",54,1,"), 6, ",,,").replace(0, 5, "A1002");
  TempFolder folder;
  writeFile(folder.path() + "in.csv", demo[0] + "\n" + row + "\n" + bare + "\n");

  const ToolResult applied = group({"--apply-schema", folder.path() + "in.csv"});
  EXPECT_EQ(applied.exitCode, 0) << applied.err;
  EXPECT_EQ(applied.out,
            "SpellId,Id,Success,HRG,GroupingMethodFlag,DGVP,PBC,EpiDur,SpellReportFlag,UnbundledHRG,"
            "SSC,Defaulted,Errors,SpellErrors\n"
            "A1001,1,true,FD05B,D,,PBC13A1,3,1,,,,,\n"
            "A1002,1,true,FD05B,D,,PBC13A1,3,1,,,Age;SEX,,\n");

  // Without the schema applied there is no such column; JSON lines answers stay the plug-in's.
  const ToolResult plain = group({folder.path() + "in.csv"});
  EXPECT_EQ(lines(plain.out)[0],
            "SpellId,Id,Success,HRG,GroupingMethodFlag,DGVP,PBC,EpiDur,SpellReportFlag,UnbundledHRG,"
            "SSC,Errors,SpellErrors");
  const ToolResult json = group({"--apply-schema", "--output-format", "jsonl", folder.path() + "in.csv"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out.find("Defaulted"), std::string::npos) << json.out;
}

}  // namespace
}  // namespace marrowby
