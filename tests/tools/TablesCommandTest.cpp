// "marrowby tables encrypt|decrypt|check", run as the built program on hand-written tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TableFixture.h"
#include "support/ToolRunner.h"

namespace marrowby {
namespace {

using testing::runTool;
using testing::TempFolder;
using testing::ToolResult;

const std::string kTool = MARROWBY_TOOL_PATH;

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Table {
  const char* file;
  std::string text;
};

// Hand-written tables: one ends without a line feed, one has a quoted field and a CRLF line.
std::vector<Table> handWrittenTables() {
  return {
      {"ValidationLists.csv", "ICD,K297\nICD,K298\nSEX,1"},
      {"Lists.csv", "ListA,K297,1\r\n\"List,B\",K298,\n"},
      {"RuleDefs.csv", "R1,DataItemInList,Diagnosis,1,1,0,ListA\nG1,True,,,,,\nG2,True,,,,,\n"},
      {"TriggerAndRulesToHrg.csv", "Section,Type,Code,Entry,HRG,Text,Gate,Error\nCore7,ICD,K297,R1,FZ18Z,,G1,\n"},
      {"Combination.csv", "Code,Rule,Combined\n"},
      {"Code.csv", "HRG6,x,UZ01Z,Invalid primary diagnosis\n"},
  };
}

// Enciphers every table of tables from csv into enc with the tool.
void encryptAll(const std::vector<Table>& tables, const std::string& csv, const std::string& enc,
                const std::vector<std::string>& keyOption = {}) {
  for (const Table& table : tables) {
    writeFile(csv + table.file, table.text);
    std::vector<std::string> arguments = {"tables", "encrypt"};
    arguments.insert(arguments.end(), keyOption.begin(), keyOption.end());
    arguments.push_back(csv + table.file);
    arguments.push_back(enc + table.file + ".enc");
    ToolResult result = runTool(kTool, arguments);
    ASSERT_EQ(result.exitCode, 0) << table.file << ": " << result.err;
  }
}

// The report lines of the six tables (the modes line follows them).
std::vector<std::string> tableLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size() && lines.size() < 6) {
    std::size_t end = out.find('\n', start);
    lines.push_back(out.substr(start, end - start));
    start = end == std::string::npos ? out.size() : end + 1;
  }
  return lines;
}

TEST(TablesCommand, EncryptThenCheckReportsRowCountsAndDecryptGivesTheTextBack) {
  TempFolder csv, enc;
  const std::vector<Table> tables = handWrittenTables();
  encryptAll(tables, csv.path(), enc.path());

  ToolResult check = runTool(kTool, {"tables", "check", enc.path()});
  EXPECT_EQ(tableLines(check.out), (std::vector<std::string>{
                                       "ValidationLists.csv.enc              3 rows ok",
                                       "Lists.csv.enc                        2 rows ok",
                                       "RuleDefs.csv.enc                     3 rows ok",
                                       "TriggerAndRulesToHrg.csv.enc         1 row  ok",
                                       "Combination.csv.enc                  0 rows ok",
                                       "Code.csv.enc                         1 row  ok",
                                   }))
      << check.out;
  EXPECT_NE(check.out.find("\nmodes"), std::string::npos);
  // The tables lack "Approach" and "Site": each mode is named with the bindings it lacks, one per
  // line under the modes line.
  EXPECT_NE(check.out.find("\nmodes                                       not ready: mode ACC could "
                           "not prepare\n"),
            std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find("\n" + std::string(44, ' ') + "APC: no list \"Approach\"\n"),
            std::string::npos)
      << check.out;
  // The folder may be given without its separator.
  std::string bare = enc.path();
  bare.pop_back();
  EXPECT_EQ(tableLines(runTool(kTool, {"tables", "check", bare}).out), tableLines(check.out));

  for (const Table& table : tables) {
    const std::string encrypted = enc.path() + table.file + ".enc";
    EXPECT_EQ(std::filesystem::file_size(encrypted) % 8, 0u);
    // The text that had no final line feed got one.
    std::string expected = table.text;
    if (expected.back() != '\n') expected += '\n';
    ToolResult toStdout = runTool(kTool, {"tables", "decrypt", encrypted});
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, expected) << table.file;
    ToolResult toFile = runTool(kTool, {"tables", "decrypt", encrypted, csv.path() + "back.csv"});
    EXPECT_EQ(toFile.exitCode, 0) << toFile.err;
    EXPECT_EQ(readFile(csv.path() + "back.csv"), expected) << table.file;
    // Raw, the zero filler of the last block stays.
    ToolResult raw = runTool(kTool, {"tables", "decrypt", "--raw", encrypted});
    EXPECT_EQ(raw.out, expected + std::string((8 - expected.size() % 8) % 8, '\0')) << table.file;
  }
}

TEST(TablesCommand, CheckReportsTheFirstProblemAndFailsWhenPreparationWould) {
  TempFolder csv, enc;
  std::vector<Table> tables = handWrittenTables();
  tables[2].text = "R1,DataItemInList,Diagnosis,1,1,0,NoSuchList\n";
  encryptAll(tables, csv.path(), enc.path());
  ToolResult check = runTool(kTool, {"tables", "check", enc.path()});
  EXPECT_NE(check.exitCode, 0);
  EXPECT_EQ(tableLines(check.out)[2],
            "RuleDefs.csv.enc                     1 row  InputRules - Rule list missing from list database");
  EXPECT_NE(check.out.find("TriggerAndRulesToHrg.csv.enc         -      not loaded"), std::string::npos)
      << check.out;

  // A missing file and a table that ends early.
  std::filesystem::remove(enc.path() + "Code.csv.enc");
  tables[2].text = "R1,DataItemInList,Diagnosis,1,1,0,ListA\nG1,True,,,,,\nG2,True\nG3,True,,,,,\n";
  encryptAll({tables[2]}, csv.path(), enc.path());
  check = runTool(kTool, {"tables", "check", enc.path()});
  EXPECT_NE(check.exitCode, 0);
  const std::vector<std::string> lines = tableLines(check.out);
  EXPECT_EQ(lines[2], "RuleDefs.csv.enc                     2 rows the table ends after row 2 at a record of 2 "
                      "fields (its rows have exactly 7); the rows after it are ignored");
  EXPECT_EQ(lines[5], "Code.csv.enc                         -      missing file " + enc.path() +
                          "Code.csv.enc");
  EXPECT_NE(check.out.find("modes                                       not prepared"), std::string::npos);

  // A record of one field.
  tables[2].text = "R1,DataItemInList,Diagnosis,1,1,0,ListA\nG1\n";
  encryptAll({tables[2]}, csv.path(), enc.path());
  check = runTool(kTool, {"tables", "check", enc.path()});
  EXPECT_EQ(tableLines(check.out)[2], "RuleDefs.csv.enc                     1 row  the table ends after row 1 at a record of 1 "
                                      "field (its rows have exactly 7); the rows after it are ignored");

  ToolResult noFolder = runTool(kTool, {"tables", "check", csv.path() + "nowhere"});
  EXPECT_EQ(noFolder.exitCode, 1);
  EXPECT_EQ(noFolder.err, "marrowby: " + csv.path() + "nowhere: no such folder\n");
}

TEST(TablesCommand, TheKeyComesFromAKeyFileOrTheSettingAndIsNeverShown) {
  TempFolder csv, enc;
  const std::string secret = "Q_1234secretly";
  writeFile(csv.path() + "key", secret + "\r\n");  // one line end is dropped
  const std::vector<Table> tables = handWrittenTables();
  encryptAll(tables, csv.path(), enc.path(), {"--key-file", csv.path() + "key"});

  ToolResult withFile = runTool(kTool, {"tables", "check", "--key-file=" + csv.path() + "key", enc.path()});
  ToolResult withSetting = runTool(kTool, {"tables", "check", enc.path()}, {{"MARROWBY_TABLE_KEY", secret}});
  EXPECT_EQ(tableLines(withFile.out)[0], "ValidationLists.csv.enc              3 rows ok");
  EXPECT_EQ(tableLines(withSetting.out), tableLines(withFile.out));

  // Under the default key nothing deciphers to table text, and decrypt refuses to write.
  ToolResult withDefault = runTool(kTool, {"tables", "check", enc.path()});
  EXPECT_NE(withDefault.exitCode, 0);
  for (const std::string& line : tableLines(withDefault.out)) {
    EXPECT_NE(line.find(" -      deciphers to no table text: line "), std::string::npos) << line;
    EXPECT_NE(line.find("; the file is damaged or enciphered with another key"), std::string::npos) << line;
  }
  const std::string lists = enc.path() + "Lists.csv.enc";
  ToolResult decrypt = runTool(kTool, {"tables", "decrypt", lists, csv.path() + "out.csv"});
  EXPECT_EQ(decrypt.exitCode, 1);
  EXPECT_EQ(decrypt.err, "marrowby: " + lists +
                             ": the key deciphers this file to nothing loadable (a wrong key, or not an "
                             "enciphered table)\n");
  EXPECT_FALSE(std::filesystem::exists(csv.path() + "out.csv"));

  // A key on the command line is refused without echoing it; a key of the wrong length is named
  // by its source and length only.
  ToolResult onCommandLine = runTool(kTool, {"tables", "decrypt", "--key=" + secret, lists});
  EXPECT_EQ(onCommandLine.exitCode, 2);
  EXPECT_EQ(onCommandLine.err.find(secret), std::string::npos);
  const std::string longKey(57, 'k');
  writeFile(csv.path() + "long", longKey + "\n");
  ToolResult tooLong = runTool(kTool, {"tables", "decrypt", "--key-file", csv.path() + "long", lists});
  EXPECT_EQ(tooLong.exitCode, 1);
  EXPECT_EQ(tooLong.err, "marrowby: the key in " + csv.path() +
                             "long has a wrong length (57 bytes): a key must be 1 to 56 bytes\n");
  ToolResult settingTooLong = runTool(kTool, {"tables", "check", enc.path()}, {{"MARROWBY_TABLE_KEY", longKey}});
  EXPECT_EQ(settingTooLong.exitCode, 1);
  EXPECT_EQ(settingTooLong.err.find(longKey), std::string::npos);
  writeFile(csv.path() + "empty", "\n");
  EXPECT_EQ(runTool(kTool, {"tables", "check", "--key-file", csv.path() + "empty", enc.path()}).exitCode, 1);
}

TEST(TablesCommand, ErrorsNameTheFileAndWhatIsWrong) {
  TempFolder folder;
  const std::string missing = folder.path() + "missing.csv";
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string err;
  };
  writeFile(folder.path() + "odd.enc", "12345");
  writeFile(folder.path() + "same.csv", "a,b\n");
  const Case cases[] = {
      {{"tables", "encrypt", missing, folder.path() + "x.enc"}, 1,
       "marrowby: " + missing + ": cannot read the file: no such file or folder\n"},
      {{"tables", "decrypt", missing}, 1, "marrowby: " + missing + ": cannot read the file: no such file or folder\n"},
      {{"tables", "decrypt", folder.path() + "odd.enc"}, 1,
       "marrowby: " + folder.path() + "odd.enc: 5 bytes is not a whole number of 8-byte blocks: not an enciphered table\n"},
      {{"tables", "encrypt", folder.path() + "same.csv", folder.path() + "same.csv"}, 1,
       "marrowby: " + folder.path() + "same.csv: is the input file itself; choose another output\n"},
      {{"tables", "encrypt", "only-one"}, 2,
       "marrowby: expected IN.csv and OUT.csv.enc\nTry 'marrowby tables encrypt --help'.\n"},
      {{"tables", "check", "--verbose", "x"}, 2,
       "marrowby: unknown option --verbose\nTry 'marrowby tables check --help'.\n"},
      {{"tables", "shred"}, 2, "marrowby: unknown tables subcommand 'shred'\nTry 'marrowby tables --help'.\n"},
      {{"frobnicate"}, 2, "marrowby: unknown subcommand 'frobnicate'\nTry 'marrowby --help'.\n"},
  };
  for (const Case& c : cases) {
    ToolResult result = runTool(kTool, c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.back();
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(readFile(folder.path() + "same.csv"), "a,b\n");
}

TEST(TablesCommand, EverySubcommandHasHelp) {
  const std::vector<std::vector<std::string>> commands = {
      {"--help"}, {"tables", "--help"}, {"tables", "encrypt", "--help"}, {"tables", "decrypt", "-h"},
      {"tables", "check", "x", "--help"}};
  for (const auto& arguments : commands) {
    ToolResult result = runTool(kTool, arguments);
    EXPECT_EQ(result.exitCode, 0) << arguments.back();
    EXPECT_EQ(result.out.rfind("Usage: marrowby ", 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
  }
  EXPECT_EQ(runTool(kTool, {}).exitCode, 2);
}

}  // namespace
}  // namespace marrowby
