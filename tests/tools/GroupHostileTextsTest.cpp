// Texts that are hostile to the tools that read the outputs, run as the built program on the demo
// tables: a NUL inside a text (kept with its length, in JSON lines and in CSV cells alike),
// control characters in what standard error echoes, and cells that a spreadsheet program would
// run as formulas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GroupToolSupport.h"
#include "support/TableFixture.h"

namespace marrowby {
namespace {

using testing::group;
using testing::kRequests;
using testing::kTool;
using testing::lines;
using testing::readFile;
using testing::runTool;
using testing::TempFolder;
using testing::ToolResult;
using testing::writeFile;

// The demo's first admitted-care spell as a request, with its Id and its diagnosis list.
std::string apcRequest(const std::string& id, const std::string& diagnosis) {
  return R"({"Group":"APC","Spell":{"Id":")" + id +
         R"(","Episodes":[{"Id":"1","PROCODET":"RX1","Age":"54","SEX":"1","CLASSPAT":"1",)"
         R"("ADMISORC":"19","ADMIMETH":"11","DISDEST":"19","DISMETH":"1","EpiDur":"3","MAINSPEF":"300",)"
         R"("NEOCARE":"8","TRETSPEF":"300","Diagnosis":[")" +
         diagnosis + R"("],"CRITICALCAREDAYS":"0","REHABILITATIONDAYS":"0","SPCDAYS":"0"}]}})" + "\n";
}

// The same spell as CSV rows under the demo's header: SpellId, then Diagnosis_1, Procedure_1.
std::string apcRows(const std::vector<std::vector<std::string>>& rows) {
  std::string text = lines(readFile(kRequests + "apc.csv"))[0] + "\n";
  for (const auto& row : rows) {
    text += row[0] + ",1,APC,RX1,54,1,1,19,11,19,1,3,300,8,300," + row[1] + ",,,," + row[2] + ",,,0,0,0\n";
  }
  return text;
}

const std::string kInvalidAnswer =
    R"(,"HRG":"UZ01Z","GroupingMethodFlag":"U","PDiag":"K297\u0000ZZZ","EpiCount":"1","EpiDur":"3",)"
    R"("CRITICALCAREDAYS":"0","PBC":"PBC02U1","Episodes":[{"Id":"1","Success":false,"Errors":[{"Field":)"
    R"("Diagnosis","Message":"is invalid","Value":"K297\u0000ZZZ","Index":"0"}],"HRG":"UZ01Z",)"
    R"("GroupingMethodFlag":"U","PBC":"PBC02U1","EpiDur":"3","SpellReportFlag":"1"}]})";
const std::string kGroupedAnswer =
    R"(,"HRG":"FD05B","GroupingMethodFlag":"D","PDiag":"K297","EpiCount":"1","EpiDur":"3",)"
    R"("CRITICALCAREDAYS":"0","PBC":"PBC13A1","SpellSSC":[],"Episodes":[{"Id":"1","Success":true,)"
    R"("HRG":"FD05B","GroupingMethodFlag":"D","PBC":"PBC13A1","EpiDur":"3","SpellReportFlag":"1","SSC":[]}]})";

// A code with a NUL inside matches no code: it is invalid, not the code before the NUL; two Ids
// that differ only after a NUL come back as two.
TEST(GroupHostileTexts, ATextHoldingANulIsKeptWhole) {
  TempFolder folder;
  writeFile(folder.path() + "in.jsonl",
            apcRequest("S\\u0000one", "K297\\u0000ZZZ") + apcRequest("S\\u0000two", "K297"));
  const ToolResult json = group({folder.path() + "in.jsonl"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out, R"({"Success":false,"Id":"S\u0000one")" + kInvalidAnswer + "\n" +
                          R"({"Success":true,"Id":"S\u0000two")" + kGroupedAnswer + "\n");

  // The same bytes as CSV cells.
  const std::string nul(1, '\0');
  writeFile(folder.path() + "in.csv", apcRows({{"S" + nul + "one", "K297" + nul + "ZZZ", ""},
                                               {"S" + nul + "two", "K297", ""}}));
  const ToolResult csv = group({folder.path() + "in.csv", "--errors", folder.path() + "errors.csv"});
  EXPECT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_EQ(lines(csv.out)[1], "S" + nul + "one,1,false,UZ01Z,U,,PBC02U1,3,1,,,Diagnosis[0]: is invalid (K297" +
                                   nul + "ZZZ),");
  EXPECT_EQ(lines(csv.out)[2], "S" + nul + "two,1,true,FD05B,D,,PBC13A1,3,1,,,,");
  EXPECT_EQ(readFile(folder.path() + "errors.csv"),
            "SpellId,Id,Level,Field,Index,Message,Value\nS" + nul + "one,1,episode,Diagnosis,0,is invalid,K297" +
                nul + "ZZZ\n");
  const ToolResult asJson = group({folder.path() + "in.csv", "--output-format", "jsonl"});
  EXPECT_EQ(lines(asJson.out)[0], R"({"Success":false,"Id":"S\u0000one")" + kInvalidAnswer);
}

TEST(GroupHostileTexts, ControlCharactersAreEscapedOnStandardError) {
  TempFolder folder;
  // A SpellId that comes back after another spell is named in a warning.
  writeFile(folder.path() + "in.csv",
            apcRows({{"S\x1b[2J", "K297", ""}, {"T", "K297", ""}, {"S\x1b[2J", "K297", ""}}));
  const ToolResult result = group({folder.path() + "in.csv", "-o", folder.path() + "out.csv"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("warning: SpellId S\\x1b[2J comes back"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << result.err;
  // The output keeps the bytes.
  EXPECT_EQ(lines(readFile(folder.path() + "out.csv"))[1].substr(0, 6), "S\x1b[2J,");
}

// A SpellId and a code that a spreadsheet program would run are written with a leading ' in every
// CSV output (plain numbers such as "-2" as they are), and as they are with --raw-cells and in
// JSON lines.
TEST(GroupHostileTexts, CellsThatLookLikeFormulasAreGuardedInEveryCsvOutput) {
  TempFolder folder;
  const std::string dir = folder.path();
  writeFile(dir + "in.csv", apcRows({{"=1+1", "J449", "X701"}, {"-2", "@X", ""}}));
  auto run = [&dir](const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = {dir + "in.csv", "-o", dir + "out.csv", "--spells", dir + "spells.csv",
                                          "--unbundled", dir + "unbundled.csv", "--errors", dir + "errors.csv"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const ToolResult result = group(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return readFile(dir + "out.csv") + readFile(dir + "spells.csv") + readFile(dir + "unbundled.csv") +
           readFile(dir + "errors.csv");
  };
  const std::string headers[] = {
      "SpellId,Id,Success,HRG,GroupingMethodFlag,DGVP,PBC,EpiDur,SpellReportFlag,UnbundledHRG,SSC,Errors,SpellErrors\n",
      "SpellId,Success,HRG,GroupingMethodFlag,DGVP,PDiag,SDiag,EpiCount,EpiDur,CRITICALCAREDAYS,PBC,UnbundledHRG,"
      "SpellSSC,BP,Errors\n",
      "SpellId,Id,Level,Position,HRG,Days\n", "SpellId,Id,Level,Field,Index,Message,Value\n"};
  EXPECT_EQ(run({}), headers[0] +
                         "'=1+1,1,true,DZ65Z,D,,PBC11B1,3,1,SB01Z,,,\n"
                         "-2,1,false,UZ01Z,U,,PBC02U1,3,1,,,Diagnosis[0]: is invalid (@X),\n" +
                         headers[1] +
                         "'=1+1,true,DZ65Z,D,,J449,,1,3,0,PBC11B1,SB01Z,,,\n"
                         "-2,false,UZ01Z,U,,'@X,,1,3,0,PBC02U1,,,,episodes failed: 1\n" +
                         headers[2] + "'=1+1,,spell,0,SB01Z,\n'=1+1,1,episode,0,SB01Z,\n" + headers[3] +
                         "-2,1,episode,Diagnosis,0,is invalid,'@X\n");
  EXPECT_EQ(run({"--raw-cells"}), headers[0] +
                                      "=1+1,1,true,DZ65Z,D,,PBC11B1,3,1,SB01Z,,,\n"
                                      "-2,1,false,UZ01Z,U,,PBC02U1,3,1,,,Diagnosis[0]: is invalid (@X),\n" +
                                      headers[1] +
                                      "=1+1,true,DZ65Z,D,,J449,,1,3,0,PBC11B1,SB01Z,,,\n"
                                      "-2,false,UZ01Z,U,,@X,,1,3,0,PBC02U1,,,,episodes failed: 1\n" +
                                      headers[2] + "=1+1,,spell,0,SB01Z,\n=1+1,1,episode,0,SB01Z,\n" +
                                      headers[3] + "-2,1,episode,Diagnosis,0,is invalid,@X\n");

  const ToolResult json = group({dir + "in.csv", "-o", dir + "out.jsonl"});
  EXPECT_EQ(json.exitCode, 0) << json.err;
  const std::string answers = readFile(dir + "out.jsonl");
  EXPECT_EQ(answers.rfind(R"({"Success":true,"Id":"=1+1",)", 0), 0u) << answers;
  EXPECT_NE(answers.find(R"("PDiag":"@X")"), std::string::npos) << answers;

  // compare reads the guarded cells back: the CSV answers match the JSON lines, and its changes
  // file is guarded too.
  run({});
  std::string changed = answers;
  for (std::size_t at; (at = changed.find("DZ65Z")) != std::string::npos;) changed.replace(at, 5, "XX00X");
  writeFile(dir + "changed.jsonl", changed);
  EXPECT_EQ(runTool(kTool, {"compare", dir + "out.jsonl", dir + "out.csv"}).exitCode, 0);
  const ToolResult compared = runTool(kTool, {"compare", dir + "changed.jsonl", dir + "out.csv", "-o", dir + "changes.csv"});
  EXPECT_EQ(compared.exitCode, 1) << compared.err;
  EXPECT_EQ(readFile(dir + "changes.csv"),
            "SpellId,Id,Mode,Change,OldHRG,NewHRG,OldSuccess,NewSuccess,OldErrors,NewErrors\n"
            "'=1+1,1,APC,changed,XX00X,DZ65Z,true,true,,\n");
  runTool(kTool, {"compare", dir + "changed.jsonl", dir + "out.csv", "-o", dir + "changes.csv", "--raw-cells"});
  EXPECT_EQ(lines(readFile(dir + "changes.csv"))[1], "=1+1,1,APC,changed,XX00X,DZ65Z,true,true,,");
}

}  // namespace
}  // namespace marrowby
