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

}  // namespace
}  // namespace marrowby
