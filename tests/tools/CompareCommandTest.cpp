// "marrowby compare", run as the built program on two groupings of the demo admitted-care
// activity: one with the demo tables, one with a copy whose trigger row for gastritis (K297,
// "Always") gives FD05C instead of FD05B.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GroupToolSupport.h"
#include "host/base/Sha256.h"
#include "support/TableFixture.h"
#include "support/ToolRunner.h"

namespace marrowby {
namespace {

using namespace testing;


const std::string kDemoSource = std::string(MARROWBY_SOURCE_DIR) + "/data/demo/";
const char* const kTables[] = {"ValidationLists", "Lists", "RuleDefs", "TriggerAndRulesToHrg",
                               "Combination", "Code"};

class CompareCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    const std::string& dir = folder_->path();
    // The altered release: one trigger row's HRG changed.
    std::filesystem::create_directories(dir + "release");
    for (const char* table : kTables) {
      std::string text = readFile(kDemoSource + table + ".csv");
      if (std::string(table) == "TriggerAndRulesToHrg") {
        const std::string row = "Core1,ICD,K297,Always,FD05B,";
        ASSERT_TRUE((occurrences(text, row) > 0));
        text.replace(text.find(row), row.size(), "Core1,ICD,K297,Always,FD05C,");
      }
      writeFile(dir + table + ".csv", text);
      ASSERT_EQ(runTool(kTool, {"tables", "encrypt", dir + table + ".csv",
                                dir + "release/" + table + ".csv.enc"})
                    .exitCode,
                0);
    }
    const std::string input = kDemoSource + "requests/apc.jsonl";
    ASSERT_EQ(runTool(kTool, {"group", "--data", kDemoData, input, "-o", dir + "old.jsonl", "--spells",
                              dir + "old-spells.csv"})
                  .exitCode,
              0);
    ASSERT_EQ(runTool(kTool, {"group", "--data", kDemoData, kDemoSource + "requests/apc.csv", "-o",
                              dir + "old.csv"})
                  .exitCode,
              0);
    ASSERT_EQ(runTool(kTool, {"group", "--data", dir + "release", input, "-o", dir + "new.jsonl", "--spells",
                              dir + "new-spells.csv"})
                  .exitCode,
              0);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::string path(const std::string& name) { return folder_->path() + name; }

  static TempFolder* folder_;
};

TempFolder* CompareCommand::folder_ = nullptr;

ToolResult compare(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"compare"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runTool(kTool, all);
}

TEST_F(CompareCommand, TheSameRunInEveryFormatIsUnchanged) {
  ASSERT_EQ(runTool(kTool, {"group", "--data", kDemoData, kDemoSource + "requests/apc.jsonl", "-o",
                            path("old-semicolons.csv"), "--delimiter", ";"})
                .exitCode,
            0);
  for (const char* old : {"old.csv", "old-semicolons.csv"}) {
    const ToolResult result = compare({path(old), path("old.jsonl")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE((occurrences(result.out, "\nAPC\n  records in both:          165\n  unchanged:                165\n") > 0))
        << old << "\n" << result.out;
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(CompareCommand, ColumnsOfOneRunOnlyAreNotCompared) {
  // A run that kept columns of its input against one that did not.
  ASSERT_EQ(runTool(kTool, {"group", "--data", kDemoData, kDemoSource + "requests/apc.csv", "-o",
                            path("kept.csv"), "--keep", "PROCODET,SEX"})
                .exitCode,
            0);
  const ToolResult result = compare({path("old.csv"), path("kept.csv"), "-o", path("kept-changes.csv")});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE((occurrences(result.out, "  records in both:          165\n  unchanged:                165\n") > 0))
      << result.out;
  EXPECT_EQ(result.err, "marrowby: compare: the columns PROCODET, SEX are in " + path("kept.csv") +
                            " only and not compared\n");
}

TEST_F(CompareCommand, ATriggerRowChangedMovesItsRecords) {
  const ToolResult result = compare({path("old.jsonl"), path("new.jsonl"), "-o", path("changes.csv"),
                                     "--report", path("compare.html")});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_TRUE((occurrences(result.out,
                    "  records in both:          165\n"
                    "  unchanged:                148\n"
                    "  HRG changed:               17\n"
                    "  Success changed:            0\n"
                    "  only in OLD:                0\n"
                    "  only in NEW:                0\n"
                    "  most frequent HRG moves (OLD -> NEW):\n"
                    "          17  FD05B -> FD05C\n") > 0))
      << result.out;
  const std::vector<std::string> rows = lines(readFile(path("changes.csv")));
  ASSERT_EQ(rows.size(), 18u);
  EXPECT_EQ(rows[0], "SpellId,Id,Mode,Change,OldHRG,NewHRG,OldSuccess,NewSuccess,OldErrors,NewErrors");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_TRUE((occurrences(rows[i], ",APC,changed,FD05B,FD05C,true,true,") > 0)) << rows[i];
  }
  const std::string html = readFile(path("compare.html"));
  EXPECT_TRUE((occurrences(html, "data-label=\"FD05B \u2192 FD05C\" data-value=\"17\"") > 0)) << html;
}

TEST_F(CompareCommand, SpellFilesCompareTheSpells) {
  // 17 episodes moved; of the 119 spells, those whose own HRG came from the gastritis row.
  const ToolResult result = compare({path("old-spells.csv"), path("new-spells.csv"), "-o", path("spells.csv")});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_GT(occurrences(result.out, "\nAPC\n  records in both:          119\n"), 0u) << result.out;
  const std::vector<std::string> rows = lines(readFile(path("spells.csv")));
  ASSERT_GT(rows.size(), 1u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_GT(occurrences(rows[i], ",,APC,changed,FD05B,FD05C,true,true,"), 0u) << rows[i];
  }
  EXPECT_GT(occurrences(result.out, std::to_string(rows.size() - 1) + "  FD05B -> FD05C\n"), 0u) << result.out;
}

TEST_F(CompareCommand, RecordsInAnotherOrderAreMatchedByKey) {
  // The answers of NEW in reverse order, without the first spell that did not move, and one spell
  // that OLD lacks.
  std::vector<std::string> answers = lines(readFile(path("new.jsonl")));
  auto dropped = std::find_if(answers.begin(), answers.end(),
                              [](const std::string& line) { return !(occurrences(line, "FD05C") > 0); });
  ASSERT_NE(dropped, answers.end());
  const std::string firstSpell = *dropped;
  answers.erase(dropped);
  std::reverse(answers.begin(), answers.end());
  answers.push_back(R"({"Success":true,"Id":"EXTRA","Episodes":[{"Id":"1","Success":true,"HRG":"FD05B","SpellReportFlag":"1"}]})");
  std::string text;
  for (const std::string& line : answers) text += line + "\n";
  writeFile(path("shuffled.jsonl"), text);
  std::size_t firstEpisodes = 0;  // every episode says "Success", and so does the spell
  for (std::size_t at = firstSpell.find("\"Success\""); at != std::string::npos;
       at = firstSpell.find("\"Success\"", at + 1)) {
    ++firstEpisodes;
  }
  --firstEpisodes;

  const ToolResult result = compare({path("old.jsonl"), path("shuffled.jsonl"), "-o", path("moved.csv")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE((occurrences(result.out, "  HRG changed:               17\n") > 0)) << result.out;
  EXPECT_TRUE((occurrences(result.out, "  only in OLD:" + std::string(17 - std::to_string(firstEpisodes).size(), ' ') +
                                    std::to_string(firstEpisodes) + "\n  only in NEW:                1\n") > 0))
      << result.out;
  EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
  EXPECT_TRUE((occurrences(result.err, "do not hold the records in the same order") > 0)) << result.err;
  const std::string changes = readFile(path("moved.csv"));
  EXPECT_TRUE((occurrences(changes, "EXTRA,1,APC,only in NEW,,FD05B,,true,,\n") > 0)) << changes;
  EXPECT_TRUE((occurrences(changes, ",APC,only in OLD,") > 0)) << changes;
}

TEST_F(CompareCommand, BadUsageAndUnreadableFilesExitWithTwo) {
  writeFile(path("no-key.csv"), "HRG,Success\nFD05B,true\n");
  writeFile(path("not-json.jsonl"), "{\"Success\":true,\"Id\":\"S\",\"Episodes\":[]}\nnot json\n");
  writeFile(path("short-row.csv"), "SpellId,Id,Success,HRG\nS1,1,true\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{path("old.jsonl")}, "name two outputs of marrowby group: OLD and NEW"},
      {{path("old.jsonl"), path("missing.jsonl")}, "cannot read " + path("missing.jsonl") + ": No such file or directory"},
      {{path("old.jsonl"), folder_->path()}, "is a folder, not a file"},
      {{path("old.jsonl"), path("no-key.csv")}, "its header lacks SpellId"},
      {{path("old.jsonl"), path("not-json.jsonl")}, path("not-json.jsonl") + ", line 2: not a JSON object"},
      {{path("old.csv"), path("short-row.csv")}, path("short-row.csv") + ", line 2: the row has 3 fields, the header 4"},
      {{path("old.jsonl"), path("new.jsonl"), "-o", path("old.jsonl")}, "is one of the files compared"},
      {{path("old.jsonl"), path("new.jsonl"), "--colour"}, "unknown option --colour"},
  };
  for (const Case& c : cases) {
    const ToolResult result = compare(c.arguments);
    EXPECT_EQ(result.exitCode, 2) << c.message;
    EXPECT_TRUE((occurrences(result.err, c.message) > 0)) << result.err;
  }
  EXPECT_FALSE(readFile(path("old.jsonl")).empty());
}

TEST_F(CompareCommand, AnAnswersFileAgainstASpellsFileIsRefused) {
  const std::string refused = "marrowby: cannot compare the episodes of one run with the spells of another: ";
  const std::string episodes = " (episodes: answers, one per episode)";
  const std::string spells = " (spells: a --spells file, no Id column)";
  const std::string tail = "; compare two answers files, or two --spells files\n"
                           "Try 'marrowby compare --help'.\n";
  struct Case {
    std::string oldFile, newFile, message;
  };
  const Case cases[] = {
      {"old-spells.csv", "new.jsonl",
       refused + path("old-spells.csv") + spells + " and " + path("new.jsonl") + episodes},
      {"old.csv", "new-spells.csv",
       refused + path("old.csv") + episodes + " and " + path("new-spells.csv") + spells},
  };
  for (const Case& c : cases) {
    const ToolResult result = compare({path(c.oldFile), path(c.newFile), "-o", path("refused.csv")});
    EXPECT_EQ(result.exitCode, 2) << c.oldFile;
    EXPECT_EQ(result.err, c.message + tail);
    EXPECT_EQ(result.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(path("refused.csv")));
}

// compare --data OLD --data NEW INPUT groups INPUT once under both table sets and says what
// compare says of the two runs' outputs: the same table after the lines that name what is
// compared, the same changes file, the same exit code.
TEST_F(CompareCommand, TwoTableSetsInOnePassEqualTwoRunsCompared) {
  // Every mode in one file: the answers of JSON lines tell their mode by their fields or not.
  std::string all;
  for (const char* mode : {"apc", "acc", "ncc", "pcc", "nac", "em", "nrd"}) all += readFile(kRequests + mode + ".jsonl");
  writeFile(path("all.jsonl"), all);
  struct Case {
    std::string input;
    std::vector<std::string> extra;  // of both group runs and of compare --data
  };
  const Case cases[] = {{kRequests + "apc.jsonl", {}},
                        {kRequests + "apc.csv", {}},
                        {kRequests + "apc.csv", {"--spells"}},
                        {kRequests + "apc.csv", {"--apply-schema"}},
                        {kRequests + "apc.jsonl", {"--spells"}},
                        {kRequests + "em.csv", {"--mode", "em"}},
                        {path("all.jsonl"), {}},
                        {path("all.jsonl"), {"--mode", "em"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + (c.extra.empty() ? "" : " " + c.extra[0]));
    const bool spells = !c.extra.empty() && c.extra[0] == "--spells";
    const std::string format = c.input.substr(c.input.rfind('.'));
    std::vector<std::string> outputs;
    for (const std::string& tables : {kDemoData, path("release")}) {
      const std::string output = path("run" + std::to_string(outputs.size()) + (spells ? ".csv" : format));
      std::vector<std::string> run = {"group", "--data", tables, c.input};
      if (spells) {
        run.insert(run.end(), {"-o", path("answers" + format), "--spells", output});
      } else {
        run.insert(run.end(), {"-o", output});
        run.insert(run.end(), c.extra.begin(), c.extra.end());
      }
      ASSERT_EQ(runTool(kTool, run).exitCode, 0);
      outputs.push_back(output);
    }
    std::vector<std::string> twoRuns = {outputs[0], outputs[1], "-o", path("two-runs.csv")};
    // compare reads the mode of its files' records as --data reads INPUT's.
    if (!c.extra.empty() && c.extra[0] == "--mode") twoRuns.insert(twoRuns.end(), c.extra.begin(), c.extra.end());
    const ToolResult expected = compare(twoRuns);
    std::vector<std::string> onePass = {"--data", kDemoData, "--data", path("release"), c.input, "-o",
                                        path("one-pass.csv"), "--jobs", "3"};
    onePass.insert(onePass.end(), c.extra.begin(), c.extra.end());
    const ToolResult result = compare(onePass);
    EXPECT_EQ(result.exitCode, expected.exitCode) << result.err;
    const auto table = [](const std::string& out) { return out.substr(std::min(out.size(), out.find("\n\n"))); };
    EXPECT_EQ(table(result.out), table(expected.out));
    EXPECT_NE(table(expected.out).find("HRG changed:"), std::string::npos);
    EXPECT_EQ(readFile(path("one-pass.csv")), readFile(path("two-runs.csv")));
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(CompareCommand, TableSetsAreNamedWithTheirFolderAndTheDigestOfTheirSums) {
  // Both folders were written by "tables encrypt", which keeps a SHA256SUMS beside the tables.
  const std::string digest = *host::sha256HexOfFile(path("release/SHA256SUMS"));
  const std::string demoDigest = *host::sha256HexOfFile(kDemoData + "SHA256SUMS");
  const ToolResult result = compare({"--data", "2020-21=" + kDemoData, "--data", path("release"),
                                     kRequests + "apc.csv", "--report", path("sets.html")});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const std::string oldName = "2020-21 (" + kDemoData + "), SHA256SUMS " + demoDigest;
  const std::string newName = "release (" + path("release/") + "), SHA256SUMS " + digest;
  EXPECT_EQ(result.out.rfind("Compared OLD " + oldName + "\n    with NEW " + newName + "\n\nAPC\n", 0), 0u)
      << result.out;
  const std::string html = readFile(path("sets.html"));
  EXPECT_NE(html.find(digest), std::string::npos);
  EXPECT_NE(html.find("2020-21 ("), std::string::npos);
  // The same tables twice: nothing changed.
  const ToolResult same = compare({"--data", kDemoData, "--data", kDemoData, kRequests + "apc.jsonl"});
  EXPECT_EQ(same.exitCode, 0) << same.err;
  EXPECT_NE(same.out.find("unchanged:                165"), std::string::npos) << same.out;
}

TEST_F(CompareCommand, TableSetsThatCannotBeUsedExitWithTwo) {
  const std::string input = kRequests + "apc.csv";
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--data", kDemoData, input}, "name two table sets: --data [NAME=]OLD --data [NAME=]NEW INPUT"},
      {{"--data", kDemoData, "--data", kDemoData}, "with --data, name one input to group under both table sets"},
      {{"--data", kDemoData, "--data", path("nowhere"), input},
       "NEW nowhere: the data folder " + path("nowhere") + "/ does not exist"},
      {{"--data", kDemoData, "--data", kDemoData, "--mode", "xyz", input}, "unknown mode 'XYZ'"},
      {{path("old.jsonl"), path("new.jsonl"), "--spells"}, "--spells, --jobs, --plugin, --key-file and the options"},
      {{"--data", kDemoData, "--data", kDemoData, "--date-format", "ymd", input}, "--date-format"},
      {{"--data", kDemoData, "--data", kDemoData, path("missing.csv")}, path("missing.csv")},
      {{"--data", "x=" + kDemoData, "--data", "x=" + path("release"), input},
       "both table sets are named x: name them apart with --data NAME=FOLDER"},
      {{"--data", "=" + kDemoData, "--data", path("release"), input},
       "--data =" + kDemoData + " names the table set with nothing: write NAME=FOLDER, or the folder alone"},
  };
  for (const auto& c : cases) {
    const ToolResult result = compare(c.arguments);
    EXPECT_EQ(result.exitCode, 2) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace marrowby
