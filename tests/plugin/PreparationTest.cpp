// Preparation: the six loads in order, the AND of their results, a state kept only after a good
// load, a TableLoadError reaching the caller, preparing twice, and the table key setting.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/MessageText.h"
#include "plugin/Processor.h"
#include "support/TableFixture.h"
#include "tables/TableLoadError.h"

namespace marrowby {
namespace {

using testing::TableFolder;
using testing::TableRows;

const char* const kModeCodes[] = {"ACC", "APC", "EM", "NAC", "NCC", "NRD", "PCC"};

// A small but complete set of tables: every file has rows, every reference resolves.
TableRows goodRows() {
  TableRows rows;
  rows.validationLists = {"ICD,K297"};
  rows.lists = {"ListA,K297,1"};
  rows.rules = {"R1,DataItemInList,Diagnosis,1,1,0,ListA", "G1,True,,,,,"};
  rows.triggers = {"Core7,ICD,K297,R1,FZ18Z,,G1,"};
  rows.combinations = {"W371,R1,W372"};
  rows.codes = {"HRG6,x,UZ01Z,Invalid primary diagnosis"};
  return rows;
}

bool anyModeRegistered(const Processor& processor) {
  for (const char* code : kModeCodes) {
    if (processor.findMode(code) != nullptr) return true;
  }
  return false;
}

// Sets or clears MARROWBY_TABLE_KEY for one test.
class KeySetting {
 public:
  explicit KeySetting(const char* value) {
    if (value) setenv("MARROWBY_TABLE_KEY", value, 1); else unsetenv("MARROWBY_TABLE_KEY");
  }
  ~KeySetting() { unsetenv("MARROWBY_TABLE_KEY"); }
};

TEST(Preparation, AllTablesLoadedRegistersEveryModeAndRefusesASecondPreparation) {
  KeySetting key(nullptr);
  TableFolder folder(goodRows());
  Processor processor;
  const bool first = processor.Prepare(folder.path().c_str());
  for (const char* code : kModeCodes) {
    ASSERT_NE(processor.findMode(code), nullptr) << code;
    EXPECT_STREQ(processor.findMode(code)->Code(), code);
  }
  const ReferenceData& data = processor.referenceData();
  EXPECT_NE(data.findValidationList("ICD"), nullptr);
  EXPECT_NE(data.findRule("R1"), nullptr);
  EXPECT_NE(data.triggerTable.findCodeMap("Core7", "ICD"), nullptr);
  EXPECT_NE(data.findCombinations("W371"), nullptr);
  ASSERT_NE(data.findCodeText("UZ01Z"), nullptr);

  // A second preparation changes nothing: the modes point into the loaded tables.
  const RuleDefinition* rule = data.findRule("R1");
  std::string message;
  EXPECT_EQ(processor.PrepareChecked(folder.path().c_str(), message), 0);
  EXPECT_EQ(message, "already prepared");
  EXPECT_FALSE(processor.Prepare(folder.path().c_str()));
  EXPECT_EQ(data.findRule("R1"), rule);
  (void)first;  // the AND of the modes' results, which depend on what each mode needs
}

// The lines of a message, one reason per line.
std::vector<std::string> linesOf(const std::string& message) {
  std::vector<std::string> lines;
  std::istringstream text(message);
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

TEST(Preparation, NamesEveryBindingThatTheTablesLack) {
  KeySetting key(nullptr);
  TableRows rows = goodRows();
  rows.lists = {"Approach,Y1,", "Site,Z1,", "NCCHier,01,1", "ListA,K297,1"};
  // ACC and NCC find everything; the renal section lacks its trigger type; PCC finds nothing of
  // its own.
  rows.triggers = {"ACC1,ACC_CCUF,01,G1,XC01Z,,G1,", "NCC1,CCAC,01,G1,XA01Z,,G1,",
                   "Renal,Other,HD,G1,LD01A,,G1,", "Core7,ICD,K297,R1,FZ18Z,,G1,"};
  TableFolder folder(rows);
  Processor processor;
  std::string message;
  EXPECT_EQ(processor.PrepareChecked(folder.path().c_str(), message), 0);
  const std::vector<std::string> lines = linesOf(message);
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_FALSE(has("mode ACC could not prepare")) << message;
  EXPECT_FALSE(has("mode NCC could not prepare")) << message;
  EXPECT_TRUE(has("mode NRD could not prepare")) << message;
  EXPECT_TRUE(has(R"(NRD: trigger section "Renal" has no trigger type "RenalMod")")) << message;
  // The bindings of the steps after the first that failed are named too, in the order asked.
  const std::vector<std::string> pcc(lines.end() - 8, lines.end());
  EXPECT_EQ(pcc, (std::vector<std::string>{"mode PCC could not prepare",
                                           R"(PCC: no validation list "PCC_CCUF")",
                                           R"(PCC: no validation list "CCAC")",
                                           R"(PCC: no validation list "DISMETH")",
                                           R"(PCC: no validation list "OPCS")",
                                           R"(PCC: no list "PCCHier")",
                                           R"(PCC: no trigger section "PCC1")",
                                           R"(PCC: no trigger section "PCC2")"}))
      << message;
  EXPECT_TRUE(has(R"(APC: no trigger section "Uassess")")) << message;
  EXPECT_TRUE(has(R"(APC: trigger section "Core7" has no trigger type "Default")")) << message;
  EXPECT_TRUE(has(R"(APC: no trigger section "ABP1")")) << message;
  EXPECT_TRUE(has(R"(EM: no trigger section "EM")")) << message;
  EXPECT_TRUE(has(R"(NAC: no list "ProcHier")")) << message;
  // Only missing bindings and the modes they stop are listed.
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.rfind("mode ", 0) == 0 || line.find(": ") == 3 || line.find(": ") == 2)
        << line;
  }
}

TEST(Preparation, AValidationListThatAModeLacksIsNamedWithItsOtherBindings) {
  KeySetting key(nullptr);
  TableRows rows = goodRows();
  // The renal mode has every list but the one its three virus checks share, and no section.
  rows.validationLists = {"ICD,K297", "Age,1", "RenalMod,HD", "RenalSite,1", "RenalAccess,AVF"};
  rows.lists = {"Approach,Y1,", "Site,Z1,", "ListA,K297,1"};
  rows.triggers = {"ACC1,ACC_CCUF,01,G1,XC01Z,,G1,", "Core7,ICD,K297,R1,FZ18Z,,G1,"};
  TableFolder folder(rows);
  Processor processor;
  std::string message;
  EXPECT_EQ(processor.PrepareChecked(folder.path().c_str(), message), 0);
  const std::vector<std::string> lines = linesOf(message);
  auto renal = std::find(lines.begin(), lines.end(), "mode NRD could not prepare");
  ASSERT_NE(renal, lines.end()) << message;
  // Named once, though three checks name it, in the order asked: the checks come first.
  EXPECT_EQ(std::vector<std::string>(renal, std::min(renal + 3, lines.end())),
            (std::vector<std::string>{"mode NRD could not prepare",
                                      R"(NRD: no validation list "RenalBBV")",
                                      R"(NRD: no trigger section "Renal")"}))
      << message;
  // A missing list leaves its field unchecked but prepares the mode: ACC binds every step while
  // its tables lack its lists, and is named nowhere.
  for (const std::string& line : lines) EXPECT_NE(line.rfind("ACC", 0), 0u) << line;
  EXPECT_EQ(message.find("mode ACC"), std::string::npos) << message;
}

TEST(Preparation, AMessageIsCutAfterItsLastWholeLineThatFits) {
  const std::string text = "mode APC could not prepare\nAPC: no list \"ProcHier\"";
  EXPECT_EQ(messageLengthWithin(text, text.size() + 1), text.size());
  EXPECT_EQ(messageLengthWithin(text, text.size()), std::string("mode APC could not prepare").size());
  EXPECT_EQ(messageLengthWithin(text, 28), 26u);  // the line end itself need not fit
  EXPECT_EQ(messageLengthWithin(text, 11), 10u);  // a first line longer than the buffer is cut
  EXPECT_EQ(messageLengthWithin("\nabc", 3), 2u);
  EXPECT_EQ(messageLengthWithin(text, 1), 0u);
}

TEST(Preparation, AFolderWithoutItsSeparatorIsReadAsTheFolderUnlessItIsAPrefixOfTables) {
  KeySetting key(nullptr);
  TableFolder folder(goodRows());
  std::string withoutSeparator = folder.path();
  withoutSeparator.pop_back();
  std::string expected;
  {
    Processor processor;
    processor.PrepareChecked(folder.path().c_str(), expected);
  }
  Processor processor;
  std::string message;
  processor.PrepareChecked(withoutSeparator.c_str(), message);
  EXPECT_TRUE(anyModeRegistered(processor));
  EXPECT_EQ(message, expected);

  // The prefix form: files named "v2_ValidationLists.csv.enc" and so on.
  for (const char* file : {"ValidationLists.csv.enc", "Lists.csv.enc", "RuleDefs.csv.enc",
                           "TriggerAndRulesToHrg.csv.enc", "Combination.csv.enc", "Code.csv.enc"}) {
    std::rename((folder.path() + file).c_str(), (folder.path() + "v2_" + file).c_str());
  }
  Processor prefixed;
  prefixed.PrepareChecked((folder.path() + "v2_").c_str(), message);
  EXPECT_TRUE(anyModeRegistered(prefixed));

  // A text that is neither: each file is named with the system's reason.
  Processor nowhere;
  const std::string gone = withoutSeparator + "-gone";
  EXPECT_EQ(nowhere.PrepareChecked(gone.c_str(), message), 0);
  EXPECT_EQ(linesOf(message).size(), 6u) << message;
  EXPECT_EQ(linesOf(message)[0], "cannot read \"" + gone + "ValidationLists.csv.enc\": No such file or directory");
}

TEST(Preparation, OneMissingFileFailsWithoutRegisteringOrKeepingAnyTable) {
  KeySetting key(nullptr);
  // Rules without lists, so that the missing list file cannot raise a TableLoadError.
  TableRows rows = goodRows();
  rows.rules = {"R1,True,,,,,", "G1,True,,,,,"};
  TableFolder folder(rows);
  std::remove((folder.path() + "Lists.csv.enc").c_str());
  Processor processor;
  std::string message;
  EXPECT_EQ(processor.PrepareChecked(folder.path().c_str(), message), 0);
  EXPECT_EQ(message, "cannot read \"" + folder.path() + "Lists.csv.enc\": No such file or directory");
  EXPECT_FALSE(anyModeRegistered(processor));
  // Nothing of a failed load is kept.
  EXPECT_EQ(processor.referenceData().findValidationList("ICD"), nullptr);

  // A retry after a failed load loads afresh.
  TableFolder good(goodRows());
  processor.Prepare(good.path().c_str());
  EXPECT_TRUE(anyModeRegistered(processor));
  EXPECT_NE(processor.referenceData().findList("ListA"), nullptr);
}

TEST(Preparation, TableLoadErrorReachesACatchAndTheCheckedMessage) {
  KeySetting key(nullptr);
  TableRows rows = goodRows();
  rows.rules = {"R1,DataItemInList,Diagnosis,1,1,0,NoSuchList"};
  TableFolder folder(rows);
  {
    Processor processor;
    try {
      processor.Prepare(folder.path().c_str());
      FAIL() << "no TableLoadError";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "InputRules - Rule list missing from list database");
    }
    EXPECT_FALSE(anyModeRegistered(processor));
    EXPECT_EQ(processor.referenceData().findValidationList("ICD"), nullptr);
  }
  Processor processor;
  std::string message;
  EXPECT_EQ(processor.PrepareChecked(folder.path().c_str(), message), -1);
  EXPECT_EQ(message, "\"" + folder.path() +
                         "RuleDefs.csv.enc\" is inconsistent: InputRules - Rule list missing from list database");
  EXPECT_FALSE(anyModeRegistered(processor));
}

// The six files of a folder written from texts, enciphered with the default key.
void writeTables(const std::string& folder, const std::vector<std::string>& texts) {
  const char* const files[] = {"ValidationLists.csv.enc", "Lists.csv.enc", "RuleDefs.csv.enc",
                               "TriggerAndRulesToHrg.csv.enc", "Combination.csv.enc", "Code.csv.enc"};
  for (std::size_t i = 0; i < 6; ++i) {
    testing::writeEncipheredFile(folder + files[i], texts[i], "K_7394lantmore");
  }
}

TEST(Preparation, ADamagedTableIsRefusedNamingItsFileAndFirstDamagedRow) {
  KeySetting key(nullptr);
  const std::vector<std::string> good = {
      "ICD,K297\nICD,K298\n", "ListA,K297,1\nListA,K298,2\n",
      "R1,DataItemInList,Diagnosis,1,1,0,ListA\nG1,True,,,,,\n",
      "Section,Type,Code,Entry,HRG,Text,Gate,Error\nCore7,ICD,K297,R1,FZ18Z,,G1,\n",
      "Code,Rule,Combined\nW371,R1,W372\n", "HRG6,x,UZ01Z,Invalid primary diagnosis\nHRG6,x,UZ02Z,Other\n"};
  const char* const files[] = {"ValidationLists.csv.enc", "Lists.csv.enc", "RuleDefs.csv.enc",
                               "TriggerAndRulesToHrg.csv.enc", "Combination.csv.enc", "Code.csv.enc"};
  for (std::size_t table = 0; table < 6; ++table) {
    std::vector<std::string> texts = good;
    // The last row repeated, and a byte of the last copy damaged, past the start of the text
    // (where the damage would look like another key); the trigger and combination tables count
    // their header as row 1.
    std::string& text = texts[table];
    const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
    for (int copy = 0; copy < 6; ++copy) text += last;
    text[text.size() - last.size() + 1] = '\x07';
    const std::size_t row = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    testing::TempFolder folder;
    writeTables(folder.path(), texts);
    Processor processor;
    std::string message;
    EXPECT_EQ(processor.PrepareChecked(folder.path().c_str(), message), -1) << files[table];
    EXPECT_EQ(linesOf(message).at(0),
              "\"" + folder.path() + files[table] +
                  "\" is damaged: line " + std::to_string(row) +
                  " of its text holds a control character (byte 0x07); table text is UTF-8 "
                  "without NUL bytes or control characters other than tab, CR and LF")
        << message;
    EXPECT_FALSE(anyModeRegistered(processor));
    // CS_Prepare's answer: false, with no exception, also when a later table then misses a rule or
    // list of the damaged one.
    Processor unchecked;
    EXPECT_NO_THROW(EXPECT_FALSE(unchecked.Prepare(folder.path().c_str())));
  }

  // Damaged lists leave the rules naming a list that is not there: both are said, the cause first.
  std::vector<std::string> texts = good;
  texts[1] = "ListB,K1,1\nListB,K2,1\nListB,K3,1\nListB,K4,1\nListB,K5,1\nListB,K6,1\nList\xff,K297,1\n";
  testing::TempFolder folder;
  writeTables(folder.path(), texts);
  Processor processor;
  std::string message;
  EXPECT_EQ(processor.PrepareChecked(folder.path().c_str(), message), -1);
  EXPECT_EQ(linesOf(message),
            (std::vector<std::string>{
                "\"" + folder.path() + "Lists.csv.enc\" is damaged: line 7 of its text holds bytes that are not UTF-8 "
                "(byte 0xFF); table text is UTF-8 without NUL bytes or control characters other than tab, CR and LF",
                "\"" + folder.path() +
                    "RuleDefs.csv.enc\" is inconsistent: InputRules - Rule list missing from list database"}));
}

TEST(Preparation, ATableThatRaisesALoadErrorHasItsOwnDamageNamedToo) {
  // The rules are damaged, so the trigger rows name rules that are not there; the trigger table
  // is damaged too, past the rows that raised the error, where its load never read.
  KeySetting key(nullptr);
  std::string triggers = "Section,Type,Code,Entry,HRG,Text,Gate,Error\n";
  while (triggers.size() < 5000) triggers += "Core7,ICD,K297,R1,FZ18Z,,G1,\n";
  const std::size_t row = static_cast<std::size_t>(std::count(triggers.begin(), triggers.end(), '\n')) + 1;
  triggers += "Core7,ICD,K29\x01,R1,FZ18Z,,G1,\n";
  testing::TempFolder folder;
  writeTables(folder.path(), {"ICD,K297\n", "ListA,K297,1\n", "R1,True,,,,,\nR2,True,,,,,\nR3,True,,,,,\nR4,True,,,,,\nR5,True,,,,,\nG1,\x02True,,,,,\n", triggers,
                              "Code,Rule,Combined\n", "HRG6,x,UZ01Z,Invalid\n"});
  Processor processor;
  std::string message;
  EXPECT_EQ(processor.PrepareChecked(folder.path().c_str(), message), -1);
  const std::string rule = "; table text is UTF-8 without NUL bytes or control characters other than tab, CR and LF";
  EXPECT_EQ(linesOf(message),
            (std::vector<std::string>{
                "\"" + folder.path() + "RuleDefs.csv.enc\" is damaged: line 6 of its text holds a control character (byte 0x02)" + rule,
                "\"" + folder.path() + "TriggerAndRulesToHrg.csv.enc\" is damaged: line " + std::to_string(row) +
                    " of its text holds a control character (byte 0x01)" + rule,
                "\"" + folder.path() +
                    "TriggerAndRulesToHrg.csv.enc\" is inconsistent: ImportTriggers  - Rule missing from table"}));
  Processor unchecked;
  EXPECT_NO_THROW(EXPECT_FALSE(unchecked.Prepare(folder.path().c_str())));
}

TEST(Preparation, TablesThatAllDecipherToNoTextSayTheKeyMayBeWrong) {
  KeySetting key(nullptr);
  TableFolder folder(goodRows(), "Z_0000otherkey");
  Processor processor;
  std::string message;
  EXPECT_EQ(processor.PrepareChecked(folder.path().c_str(), message), -1);
  EXPECT_EQ(message, "the tables in \"" + folder.path() + "\" decipher to nothing usable: the table key may be wrong");
}

TEST(Preparation, AnEmptyTableIsNamedWhenPreparationFails) {
  KeySetting key(nullptr);
  TableRows rows = goodRows();
  rows.lists = {};
  TableFolder folder(rows);
  Processor processor;
  std::string message;
  EXPECT_EQ(processor.PrepareChecked(folder.path().c_str(), message), -1);
  EXPECT_EQ(linesOf(message),
            (std::vector<std::string>{
                "\"" + folder.path() + "Lists.csv.enc\" is empty",
                "\"" + folder.path() +
                    "RuleDefs.csv.enc\" is inconsistent: InputRules - Rule list missing from list database"}));
  // When the modes cannot prepare, the empty tables come before them.
  TableRows noCodes = goodRows();
  noCodes.validationLists = {};
  TableFolder other(noCodes);
  Processor modes;
  EXPECT_EQ(modes.PrepareChecked(other.path().c_str(), message), 0);
  EXPECT_EQ(linesOf(message).at(0), "\"" + other.path() + "ValidationLists.csv.enc\" is empty");
  EXPECT_NE(message.find("\nmode "), std::string::npos) << message;
}

TEST(Preparation, TheKeyComesFromTheSetting) {
  const std::string otherKey = "Z_0000otherkey";
  TableFolder folder(goodRows(), otherKey);
  {
    // Under the default key the text deciphers to nothing: no table is loaded.
    KeySetting key(nullptr);
    Processor processor;
    EXPECT_FALSE(processor.Prepare(folder.path().c_str()));
    EXPECT_EQ(processor.referenceData().findRule("R1"), nullptr);
  }
  {
    KeySetting key(otherKey.c_str());
    Processor processor;
    processor.Prepare(folder.path().c_str());
    EXPECT_NE(processor.referenceData().findRule("R1"), nullptr);
    EXPECT_TRUE(anyModeRegistered(processor));
  }
  {
    KeySetting key("");  // an empty setting means the default
    Processor processor;
    processor.setTableKey(otherKey);
    processor.Prepare(folder.path().c_str());
    EXPECT_NE(processor.referenceData().findRule("R1"), nullptr);
  }
}

TEST(Preparation, AKeyOfAWrongLengthFailsWithoutNamingTheKey) {
  KeySetting key(nullptr);
  TableFolder folder(goodRows());
  for (const std::string& bad : {std::string(57, 'q'), std::string()}) {
    Processor processor;
    processor.setTableKey(bad);
    std::string message;
    EXPECT_EQ(processor.PrepareChecked(folder.path().c_str(), message), 0);
    EXPECT_EQ(message, "the table key length is wrong: it must be 1 to 56 bytes");
    EXPECT_FALSE(anyModeRegistered(processor));
  }
  const std::string longKey(57, 'q');
  KeySetting setting(longKey.c_str());
  Processor processor;
  EXPECT_FALSE(processor.Prepare(folder.path().c_str()));
  EXPECT_FALSE(anyModeRegistered(processor));
}

}  // namespace
}  // namespace marrowby
