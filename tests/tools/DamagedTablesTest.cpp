// Damaged reference tables, as the built tool meets them: a flipped bit, a cut file, a wrong key,
// and the SHA256SUMS that "tables encrypt" writes and every host verifies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GroupToolSupport.h"
#include "support/TableFixture.h"
#include "support/ToolRunner.h"

namespace marrowby {
namespace {

using testing::kDemoData;
using testing::kRequests;
using testing::kTool;
using testing::runTool;
using testing::TempFolder;
using testing::ToolResult;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A copy of the demo tables, SHA256SUMS included.
void copyDemo(const std::string& to) {
  for (const auto& entry : std::filesystem::directory_iterator(kDemoData)) {
    if (entry.is_regular_file()) {
      std::filesystem::copy_file(entry.path(), to + entry.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
}

void flipBit(const std::string& path, std::size_t at) {
  std::string bytes = readFile(path);
  bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
  writeFile(path, bytes);
}

void cut(const std::string& path, std::size_t bytes) {
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - bytes);
}

TEST(DamagedTables, TheDemoTablesCarryTheirChecksumsAndCheckClean) {
  // sha256sum reads the names relative to the working folder.
  ToolResult sums = runTool("/bin/sh", {"-c", "cd '" + kDemoData + "' && sha256sum -c SHA256SUMS"}, {});
  EXPECT_EQ(sums.exitCode, 0) << sums.out << sums.err;
  EXPECT_EQ(std::count(sums.out.begin(), sums.out.end(), '\n'), 6) << sums.out;
  ToolResult check = runTool(kTool, {"tables", "check", kDemoData});
  EXPECT_EQ(check.exitCode, 0) << check.out;
}

TEST(DamagedTables, EveryFaultStopsGroupAndCheckNamingTheFile) {
  struct Case {
    const char* name;
    void (*damage)(const std::string& folder);
    std::string groupMessage;  // after "marrowby: " and the folder
    std::string checkLine;     // the table's line in "tables check", or the end of it
  };
  const Case cases[] = {
      {"a flipped bit, checksums at hand",
       [](const std::string& f) { flipBit(f + "ValidationLists.csv.enc", 9000); },
       "ValidationLists.csv.enc is damaged: its SHA-256 digest differs from the one in {F}SHA256SUMS",
       "ValidationLists.csv.enc            789 rows read, but the file is damaged: its SHA-256 digest differs from the one in {F}SHA256SUMS"},
      {"a flipped bit, no checksums",
       [](const std::string& f) {
         flipBit(f + "ValidationLists.csv.enc", 9000);
         std::filesystem::remove(f + "SHA256SUMS");
       },
       "\"{F}ValidationLists.csv.enc\" is damaged: line 864 of its text holds bytes that are not UTF-8 (byte 0x82); "
       "table text is UTF-8 without NUL bytes or control characters other than tab, CR and LF",
       "ValidationLists.csv.enc            789 rows read, then damaged: line 864 of its text holds bytes that are not UTF-8 "
       "(byte 0x82); table text is UTF-8 without NUL bytes or control characters other than tab, CR and LF"},
      {"cut by 56 bytes, checksums at hand", [](const std::string& f) { cut(f + "Lists.csv.enc", 56); },
       "Lists.csv.enc is damaged: its SHA-256 digest differs from the one in {F}SHA256SUMS",
       "Lists.csv.enc                      610 rows read, but the file is damaged: its SHA-256 digest differs from the one in {F}SHA256SUMS"},
      {"cut by 3 bytes, no checksums",
       [](const std::string& f) {
         cut(f + "Lists.csv.enc", 3);
         std::filesystem::remove(f + "SHA256SUMS");
       },
       // The rules then name a list of the rows lost: said after the cause.
       "\"{F}Lists.csv.enc\" is damaged: its 10509 bytes are no whole number of 8-byte blocks (a cut file?)\n"
       "\"{F}RuleDefs.csv.enc\" is inconsistent: InputRules - Rule list missing from list database",
       " rows read, then damaged: its 10509 bytes are no whole number of 8-byte blocks (a cut file?)"},
      {"a table the checksums do not list",
       [](const std::string& f) {
         std::string sums = readFile(f + "SHA256SUMS");
         sums.erase(sums.find("Code.csv.enc") - 66, 66 + 13);
         writeFile(f + "SHA256SUMS", sums);
       },
       "{F}SHA256SUMS does not list Code.csv.enc: a table beside a checksum file must have its line there",
       "Code.csv.enc                         8 rows {F}SHA256SUMS does not list Code.csv.enc: a table beside a "
       "checksum file must have its line there"},
      {"a checksum file that is no checksum file",
       [](const std::string& f) { writeFile(f + "SHA256SUMS", "not a digest\n"); },
       "{F}SHA256SUMS line 1 is no checksum line (a digest of 64 hexadecimal digits, two spaces and a file name)",
       "SHA256SUMS                                  {F}SHA256SUMS line 1 is no checksum line (a digest of 64 "
       "hexadecimal digits, two spaces and a file name)"},
  };
  TempFolder input;
  writeFile(input.path() + "in.jsonl", readFile(kRequests + "em.jsonl"));
  for (const Case& c : cases) {
    TempFolder folder;
    copyDemo(folder.path());
    c.damage(folder.path());
    auto expand = [&](std::string text) {
      for (std::size_t at; (at = text.find("{F}")) != std::string::npos;) text.replace(at, 3, folder.path());
      return text;
    };
    ToolResult group = runTool(kTool, {"group", "--data", folder.path(), input.path() + "in.jsonl",
                                       "-o", input.path() + "out.jsonl"});
    EXPECT_EQ(group.exitCode, 1) << c.name;
    const std::string groupMessage = expand(c.groupMessage);
    EXPECT_EQ(group.err, "marrowby: " + (groupMessage[0] == '"' || groupMessage.rfind(folder.path(), 0) == 0
                                             ? groupMessage
                                             : folder.path() + groupMessage) + "\n")
        << c.name;
    EXPECT_FALSE(std::filesystem::exists(input.path() + "out.jsonl")) << c.name;

    ToolResult check = runTool(kTool, {"tables", "check", folder.path()});
    EXPECT_EQ(check.exitCode, 1) << c.name << "\n" << check.out;
    EXPECT_NE(check.out.find(expand(c.checkLine) + "\n"), std::string::npos) << c.name << "\n" << check.out;
  }
}

TEST(DamagedTables, AnEmptyTableIsNamedAndDecryptNamesTheDamagedRow) {
  TempFolder folder;
  copyDemo(folder.path());
  std::filesystem::remove(folder.path() + "SHA256SUMS");
  writeFile(folder.path() + "Lists.csv.enc", "");
  TempFolder input;
  writeFile(input.path() + "in.jsonl", readFile(kRequests + "em.jsonl"));
  ToolResult group = runTool(kTool, {"group", "--data", folder.path(), input.path() + "in.jsonl"});
  EXPECT_EQ(group.exitCode, 1);
  EXPECT_EQ(group.err, "marrowby: \"" + folder.path() + "Lists.csv.enc\" is empty\n\"" + folder.path() +
                           "RuleDefs.csv.enc\" is inconsistent: InputRules - Rule list missing from list database\n");
  ToolResult check = runTool(kTool, {"tables", "check", folder.path()});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.out.find("\nLists.csv.enc                        0 rows the file is empty\n"), std::string::npos)
      << check.out;

  // Tables that every mode lacks something of: the first reason, and where to find the others.
  testing::TableRows rows;
  rows.validationLists = {"ICD,K297"};
  rows.lists = {"ListA,K297,1"};
  rows.rules = {"G1,True,,,,,"};
  rows.codes = {"HRG6,x,UZ01Z,Invalid"};
  testing::TableFolder sparse(rows);
  group = runTool(kTool, {"group", "--data", sparse.path(), input.path() + "in.jsonl"});
  EXPECT_EQ(group.exitCode, 1);
  EXPECT_EQ(group.err, "marrowby: no mode could prepare with the tables in " + sparse.path() +
                           ": mode ACC could not prepare (and more: 'marrowby tables check " + sparse.path() +
                           "' lists every reason)\n");

  copyDemo(folder.path());
  const std::string lists = folder.path() + "Lists.csv.enc";
  flipBit(lists, 4000);
  ToolResult decrypt = runTool(kTool, {"tables", "decrypt", lists});
  EXPECT_EQ(decrypt.exitCode, 1);
  EXPECT_EQ(decrypt.err.rfind("marrowby: " + lists + ": the file is damaged: line ", 0), 0u) << decrypt.err;
  EXPECT_NE(decrypt.err.find(" (--raw writes what it deciphers to)\n"), std::string::npos) << decrypt.err;
  EXPECT_EQ(decrypt.out, "");
}

TEST(DamagedTables, AWrongKeyIsNamedAsSuch) {
  TempFolder input;
  writeFile(input.path() + "in.jsonl", readFile(kRequests + "em.jsonl"));
  writeFile(input.path() + "bad.key", "Q_0000wrongkey\n");
  ToolResult group = runTool(kTool, {"group", "--data", kDemoData, "--key-file", input.path() + "bad.key",
                                     input.path() + "in.jsonl"});
  EXPECT_EQ(group.exitCode, 1);
  EXPECT_EQ(group.err, "marrowby: the tables in \"" + kDemoData +
                           "\" decipher to nothing usable: the table key may be wrong\n");
  ToolResult check = runTool(kTool, {"tables", "check", "--key-file", input.path() + "bad.key", kDemoData});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.out.find("modes                                       not prepared: the tables decipher to "
                           "nothing usable: the table key may be wrong\n"),
            std::string::npos)
      << check.out;
}

TEST(DamagedTables, EncryptRecordsEachTableInSha256SumsAndRefusesTextNoTableHolds) {
  TempFolder folder;
  writeFile(folder.path() + "a.csv", "ICD,K297\n");
  writeFile(folder.path() + "b.csv", "ListA,K297,1\n");
  const std::string sumsPath = folder.path() + "SHA256SUMS";
  for (const char* name : {"a", "b", "a"}) {
    ToolResult encrypt = runTool(kTool, {"tables", "encrypt", folder.path() + name + ".csv",
                                         folder.path() + name + ".csv.enc"});
    ASSERT_EQ(encrypt.exitCode, 0) << encrypt.err;
  }
  // One line per table, a table enciphered again keeping its place; sha256sum reads it.
  const std::string sums = readFile(sumsPath);
  ASSERT_EQ(sums.size(), 2 * (64 + 2 + 9 + 1)) << sums;
  EXPECT_EQ(sums.substr(64, 11), "  a.csv.enc") << sums;
  EXPECT_EQ(sums.substr(76 + 64, 11), "  b.csv.enc") << sums;
  ToolResult verified = runTool("/bin/sh", {"-c", "cd '" + folder.path() + "' && sha256sum -c SHA256SUMS"}, {});
  EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;

  // A name with a backslash is escaped as sha256sum escapes it, and read back as one line.
  TempFolder odd;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(runTool(kTool, {"tables", "encrypt", folder.path() + "a.csv", odd.path() + "x\\y.csv.enc"}).exitCode, 0);
  }
  const std::string oddSums = readFile(odd.path() + "SHA256SUMS");
  EXPECT_EQ(oddSums.substr(0, 1), "\\") << oddSums;
  EXPECT_EQ(std::count(oddSums.begin(), oddSums.end(), '\n'), 1) << oddSums;
  verified = runTool("/bin/sh", {"-c", "cd '" + odd.path() + "' && sha256sum -c SHA256SUMS"}, {});
  EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;

  // A device takes the table, and no checksum file is written beside it.
  EXPECT_EQ(runTool(kTool, {"tables", "encrypt", folder.path() + "a.csv", "/dev/null"}).exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists("/dev/SHA256SUMS"));

  writeFile(folder.path() + "latin1.csv", "ICD,caf\xe9\n");
  ToolResult refused = runTool(kTool, {"tables", "encrypt", folder.path() + "latin1.csv",
                                       folder.path() + "latin1.csv.enc"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "marrowby: " + folder.path() +
                             "latin1.csv: line 1 of its text holds bytes that are not UTF-8 (byte 0xE9); table text is UTF-8 "
                             "without NUL bytes or control characters other than tab, CR and LF, and the "
                             "plug-in would refuse the table\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "latin1.csv.enc"));
  EXPECT_EQ(readFile(sumsPath), sums);
}

TEST(DamagedTables, ATableEncipheredIntoAFolderWithoutSumsStartsThemForAllItsTables) {
  // A folder of the six tables without SHA256SUMS; one table is enciphered again into it.
  TempFolder folder;
  copyDemo(folder.path());
  std::filesystem::remove(folder.path() + "SHA256SUMS");
  ToolResult encrypt = runTool(kTool, {"tables", "encrypt", std::string(MARROWBY_SOURCE_DIR) + "/data/demo/Code.csv",
                                       folder.path() + "Code.csv.enc"});
  ASSERT_EQ(encrypt.exitCode, 0) << encrypt.err;
  EXPECT_EQ(encrypt.err, "marrowby: started " + folder.path() +
                             "SHA256SUMS; it also lists the folder's other tables as they are now "
                             "(ValidationLists.csv.enc, Lists.csv.enc, RuleDefs.csv.enc, "
                             "TriggerAndRulesToHrg.csv.enc, Combination.csv.enc): check them first if "
                             "they may be damaged (marrowby tables check)\n");
  // The folder stays usable, and verified.
  ToolResult grouped = runTool(kTool, {"group", "--data", folder.path(), kRequests + "em.jsonl", "-o",
                                       folder.path() + "out.jsonl"});
  EXPECT_EQ(grouped.exitCode, 0) << grouped.err;
  ToolResult verified = runTool("/bin/sh", {"-c", "cd '" + folder.path() + "' && sha256sum -c SHA256SUMS"}, {});
  EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
  // A second table enciphered adds nothing more to say.
  encrypt = runTool(kTool, {"tables", "encrypt", std::string(MARROWBY_SOURCE_DIR) + "/data/demo/Code.csv",
                            folder.path() + "Code.csv.enc"});
  EXPECT_EQ(encrypt.err, "");
}

}  // namespace
}  // namespace marrowby
