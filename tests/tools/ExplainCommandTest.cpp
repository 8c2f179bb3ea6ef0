// "marrowby explain", run as the built program on the demo reference data: accounts of demo
// records checked by hand against the rows of data/demo/*.csv, the raw trace, and what the command
// cannot explain.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "GroupToolSupport.h"
#include "support/TableFixture.h"

namespace marrowby {
namespace {

using testing::kDemoData;
using testing::kRequests;
using testing::kTool;
using testing::lines;
using testing::runTool;
using testing::TempFolder;
using testing::ToolResult;
using testing::writeFile;

ToolResult explain(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"explain", "--data", kDemoData};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runTool(kTool, all);
}

TEST(ExplainCommand, AChildWithPneumoniaFallsThroughTheAdultGate) {
  // A1004: an 8-year-old with J181. Core1/ICD J181 has four rows: rows 1-3 under the gate
  // "AdultAge" (Age in list "AgeAdult", which holds 18 and over), so none of them is tried; row 4
  // under the gate "Always" with the entry rule "Always" holds and gives PD14Z. No trauma, burn,
  // procedure or exception candidate comes before it, so the assembly takes the diagnosis (D).
  const ToolResult r = explain({kRequests + "apc.jsonl", "--spell", "A1004"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("spell A1004 (APC, 1 episode) -> HRG PD14Z, flag D\n  episode 1\n", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find(
                "    diagnosis HRG:\n"
                "      section \"Core1\", type \"ICD\", code J181 opened the lookup (Diagnosis[0])\n"
                "        rows 1-3  gate \"AdultAge\" failed: Age = 8 in list \"AgeAdult\" -> no\n"
                "        row 4  HRG PD14Z  gate \"Always\" held; entry \"Always\": always -> yes\n"
                "        -> row 4 chosen: HRG PD14Z\n"
                "    HRG assembly: PD14Z from the diagnosis (flag D)\n"
                "      wrote HRG = PD14Z\n"
                "      wrote GroupingMethodFlag = D\n"),
            std::string::npos)
      << r.out;
  // The burn step's "Default" row needs J181 in "BurnRegion"; it is not there.
  EXPECT_NE(r.out.find("row 1  HRG JB05C  gate \"Always\" held; entry \"BurnWithArea\": "
                       "Diagnosis(1) = J181 in list \"BurnRegion\" -> no\n"),
            std::string::npos);
}

TEST(ExplainCommand, AFailedEpisodeNamesTheCheckAndListThatRefusedIt) {
  // A1038 has no "Age": the field check of "Age" (validation list "Age", blanks not allowed)
  // raises "is blank". The diagnosis step still chooses K297's "Always" row (FD05B), but an
  // episode with an error takes no candidate: the assembly writes UZ01Z and U.
  const ToolResult r = explain({kRequests + "apc.jsonl", "--spell", "A1038"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("spell A1038 (APC, 1 episode) -> not grouped, HRG UZ01Z, flag U\n", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("    episode check: 1 error\n"
                       "      field checks: 1 error\n"
                       "        error: Age is blank, by the field check of Age against list \"Age\"\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("        -> row 2 chosen: HRG FD05B\n"
                       "    HRG assembly: UZ01Z: not grouped (flag U)\n"),
            std::string::npos)
      << r.out;
}

TEST(ExplainCommand, ALongerSpellIsGroupedAgainAsAWholeFromCsvAsFromJsonLines) {
  // A1049 has three episodes; the second holds S720 (ranked 8 in "DiagHier") and W381 (ranked 5
  // in "ProcHier"). The spell summary makes it the dominant episode, and on the spell record W381
  // is the dominant procedure: Core1/OPCS W381's one row ("Always") gives HN13C, and a procedure
  // HRG comes before the diagnosis HRG (HE11Z) in the assembly.
  const ToolResult fromLines = explain({kRequests + "apc.jsonl", "--spell", "A1049"});
  const ToolResult fromCsv = explain({kRequests + "apc.csv", "--spell", "A1049"});
  ASSERT_EQ(fromLines.exitCode, 0) << fromLines.err;
  EXPECT_EQ(fromCsv.out, fromLines.out);
  const std::string& out = fromLines.out;
  EXPECT_EQ(out.rfind("spell A1049 (APC, 3 episodes) -> HRG HN13C, flag P\n", 0), 0u) << out;
  EXPECT_NE(out.find("  episode 2\n    spell summary:\n      wrote SpellReportFlag = 1\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("    procedure HRG:\n"
                     "      section \"Core1\", type \"OPCS\", code W381 opened the lookup "
                     "(Procedure[1]), dominant W381 set aside\n"
                     "        row 1  HRG HN13C  gate \"Always\" held; entry \"Always\": always -> yes\n"
                     "        -> row 1 chosen: HRG HN13C\n"
                     "      wrote DGVP = W381\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("    HRG assembly: HN13C from the procedure (flag P)\n"), std::string::npos);
}

TEST(ExplainCommand, JsonPrintsEachAnswerWithItsTraceLast) {
  const ToolResult explained = explain({kRequests + "em.jsonl", "--json"});
  const ToolResult grouped =
      runTool(kTool, {"group", "--data", kDemoData, kRequests + "em.jsonl"});
  ASSERT_EQ(explained.exitCode, 0) << explained.err;
  const std::vector<std::string> answers = lines(explained.out);
  const std::vector<std::string> plain = lines(grouped.out);
  ASSERT_EQ(answers.size(), plain.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const std::size_t at = answers[i].rfind(",\"Trace\":[");
    ASSERT_NE(at, std::string::npos) << answers[i];
    EXPECT_EQ(answers[i].substr(0, at) + "}", plain[i]);
    rapidjson::Document document;
    EXPECT_FALSE(document.Parse(answers[i].c_str()).HasParseError());
  }
}

TEST(ExplainCommand, SaysWhatItCannotExplain) {
  TempFolder folder;
  const std::string input = folder.path() + "mixed.jsonl";
  writeFile(input, R"({"Group":"EM","Spell":{"Id":"E1","Episodes":[{"Id":"1","Age":"34","Invest":["01"]}]}})"
                   "\nnot a request\n");
  const std::string semicolons = folder.path() + "semicolons.csv";
  writeFile(semicolons, "SpellId;Id;Group;Age\nE1;1;EM;34\n");
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{kRequests + "apc.jsonl", "--spell", "NOPE"}, 1, "no spell NOPE in "},
      {{folder.path() + "absent.jsonl"}, 1, "cannot read the input file"},
      {{}, 2, "name the INPUT file"},
      {{input, "--format", "xml"}, 2, "--format is csv or jsonl"},
      // CSV is read with commas only: the header says what the file looks like instead.
      {{semicolons}, 1, "looks semicolon-separated (its header holds no comma); save it comma-separated"},
      // The good line is still explained.
      {{input}, 3, "line 2: not a grouping request"},
  };
  for (const Case& c : cases) {
    const ToolResult r = explain(c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_NE(explain({input}).out.find("spell E1 (EM, 1 episode) -> HRG VE11Z"), std::string::npos);
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ExplainCommand, ReadsCsvRowsIntoSpellsByTheRulesOfGroup) {
  // Row 3 has an empty Group: without --mode it is not sent. It ends the spell E1 of row 2, so
  // the E1 of row 4 comes back after it and is explained as a spell of its own, with a warning.
  TempFolder folder;
  const std::string input = folder.path() + "rows.csv";
  writeFile(input, "SpellId,Id,Group,Age,AEPatGroup,Invest\n"
                   "E1,1,EM,34,10,01\n"
                   "E2,1,,34,10,01\n"
                   "E1,2,EM,34,10,01\n");
  const std::string comesBack =
      "marrowby: line 4: warning: SpellId E1 comes back after another spell had started (first "
      "seen on line 2); its rows from here are grouped as a spell of their own\n";

  const ToolResult withoutMode = explain({input});
  EXPECT_EQ(withoutMode.exitCode, 3) << withoutMode.err;
  EXPECT_EQ(withoutMode.err,
            "marrowby: line 3: the row has an empty Group and no --mode was given; not explained\n" +
                comesBack);
  EXPECT_EQ(count(withoutMode.out, "spell E1 (EM, 1 episode) -> "), 2u) << withoutMode.out;
  EXPECT_EQ(count(withoutMode.out, "spell E2"), 0u);

  // With --mode the row of E2 is sent, and E1 still comes back after it.
  const ToolResult withMode = explain({input, "--mode", "EM"});
  EXPECT_EQ(withMode.exitCode, 0) << withMode.err;
  EXPECT_EQ(withMode.err, comesBack);
  EXPECT_EQ(count(withMode.out, "spell E2 (EM, 1 episode) -> "), 1u) << withMode.out;

  // The warning goes with the spell explained; other spells are passed over silently.
  const ToolResult one = explain({input, "--spell", "E2", "--mode", "EM"});
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.err, "");
  EXPECT_EQ(count(one.out, "spell "), 1u) << one.out;
}

TEST(ExplainCommand, ReadsDatesAndEncodingsAsGroupDoes) {
  TempFolder folder;
  const std::string header = "SpellId,Id,PROCODET,CCDate,DISDATE,DISMETH,PCC_CCUF,CCAC\n";
  const std::string digits = folder.path() + "digits.csv";
  writeFile(digits, header + "P1,1,RX1,20200402,20200420,1,04,41\nP1,2,RX1,20200403,20200420,1,04,41\n");
  const std::string slashed = folder.path() + "slashed.csv";
  writeFile(slashed, header + "P1,1,RX1,02/04/2020,20200420,1,04,41\nP1,2,RX1,03/04/2020,20200420,1,04,41\n");
  // Windows-1252: 0xC9 is "É".
  const std::string windows = folder.path() + "windows.csv";
  writeFile(windows, header + "P\xC9,1,RX1,20200402,20200420,1,04,41\n");

  const ToolResult expected = explain({digits, "--mode", "PCC", "--json"});
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  const ToolResult dmy = explain({slashed, "--mode", "PCC", "--json", "--date-format", "dmy"});
  EXPECT_EQ(dmy.exitCode, 0) << dmy.err;
  EXPECT_EQ(dmy.out, expected.out);
  EXPECT_EQ(dmy.err, "marrowby: column CCDate holds dates written day/month/year (02/04/2020, line 2): "
                     "they are sent as eight digits (20200402)\n");
  const ToolResult unknownOrder = explain({slashed, "--mode", "PCC", "--json"});
  EXPECT_NE(unknownOrder.out, expected.out);
  EXPECT_EQ(unknownOrder.err, "marrowby: warning: column CCDate holds dates written with slashes (02/04/2020, "
                              "line 2): name their order with --date-format dmy or mdy; they are sent as written\n");

  const ToolResult cp1252 = explain({windows, "--mode", "PCC", "--encoding", "cp1252"});
  EXPECT_EQ(cp1252.exitCode, 0) << cp1252.err;
  EXPECT_EQ(cp1252.err, "");
  EXPECT_NE(cp1252.out.find("spell P\xC3\x89 (PCC, 1 episode)"), std::string::npos) << cp1252.out;
  const ToolResult asUtf8 = explain({windows, "--mode", "PCC"});
  EXPECT_EQ(asUtf8.err, "marrowby: warning: the input " + windows +
                            ": 1 line holds bytes that are not UTF-8, the first line 2; their "
                            "records were sent as read (a Windows export reads with --encoding cp1252)\n");

  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> refused = {
      {{slashed, "--date-format", "ymd"},
       "--date-format takes dmy (01/04/2020 is 1 April) or mdy (April 1), not 'ymd'"},
      {{kRequests + "apc.jsonl", "--date-format", "dmy"},
       "--date-format reads the dates of CSV input; JSON lines are sent exactly as read"},
      {{slashed, "--encoding", "ebcdic"}, "--encoding takes utf-8, cp1252 or latin1"},
  };
  for (const Case& c : refused) {
    const ToolResult r = explain(c.arguments);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace marrowby
