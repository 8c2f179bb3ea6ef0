// "marrowby group --report, --unbundled, --errors" on the demo admitted-care and outpatient
// activity: the long-format rows agree with the answers, the report is one page that loads
// nothing else and escapes what it shows, and a report that cannot be written costs no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "GroupToolSupport.h"
#include "host/base/Sha256.h"
#include "support/TableFixture.h"

namespace marrowby {
namespace {

using namespace testing;

// The demo admitted-care and outpatient requests in one input.
std::string twoModes(const TempFolder& folder) {
  const std::string input = folder.path() + "apc-nac.jsonl";
  writeFile(input, readFile(kRequests + "apc.jsonl") + readFile(kRequests + "nac.jsonl"));
  return input;
}

// Counts the "UnbundledHRG" elements and the errors of the answers, spell and episodes.
void countAnswers(const std::string& answers, std::size_t& unbundled, std::size_t& errors) {
  unbundled = errors = 0;
  for (const std::string& line : lines(answers)) {
    rapidjson::Document answer;
    answer.Parse(line.c_str());
    ASSERT_TRUE(answer.IsObject()) << line;
    auto count = [&](const rapidjson::Value& record) {
      if (record.HasMember("UnbundledHRG")) unbundled += record["UnbundledHRG"].Size();
      if (record.HasMember("Errors")) errors += record["Errors"].Size();
    };
    count(answer);
    for (const rapidjson::Value& episode : answer["Episodes"].GetArray()) count(episode);
  }
}

TEST(GroupReport, LongRowsAgreeWithTheAnswers) {
  TempFolder folder;
  const std::string input = twoModes(folder);
  const ToolResult result = group({input, "-o", folder.path() + "out.jsonl", "--unbundled",
                                   folder.path() + "unbundled.csv", "--errors", folder.path() + "errors.csv"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::size_t unbundled = 0, errors = 0;
  countAnswers(readFile(folder.path() + "out.jsonl"), unbundled, errors);
  ASSERT_GT(unbundled, 0u);
  ASSERT_GT(errors, 0u);

  const std::vector<std::string> unbundledRows = lines(readFile(folder.path() + "unbundled.csv"));
  ASSERT_EQ(unbundledRows.size(), unbundled + 1);
  EXPECT_EQ(unbundledRows[0], "SpellId,Id,Level,Position,HRG,Days");
  const std::string unbundledText = readFile(folder.path() + "unbundled.csv");
  // A one-episode admitted-care spell lists its unbundled HRG at both levels; the Id of the spell
  // row is empty. A counted palliative-care HRG ("SD02A*1") has its days in their own column.
  EXPECT_GT(occurrences(unbundledText, "A1013,,spell,0,SB15Z,\nA1013,1,episode,0,SB15Z,\n"), 0u) << unbundledText;
  EXPECT_GT(occurrences(unbundledText, ",episode,0,SD02A,1\n"), 0u) << unbundledText;
  EXPECT_EQ(occurrences(unbundledText, "*"), 0u);

  const std::vector<std::string> errorRows = lines(readFile(folder.path() + "errors.csv"));
  ASSERT_EQ(errorRows.size(), errors + 1);
  EXPECT_EQ(errorRows[0], "SpellId,Id,Level,Field,Index,Message,Value");
  const std::string errorText = readFile(folder.path() + "errors.csv");
  EXPECT_GT(occurrences(errorText, "A1054,,spell,SEX,,is inconsistent in spell,\n"), 0u) << errorText;
  EXPECT_GT(occurrences(errorText, ",episode,Procedure,0,UZ06 - Poorly coded procedure for Casemix grouping purposes,X929\n"), 0u)
      << errorText;
}

TEST(GroupReport, IsOnePageThatLoadsNothingElse) {
  TempFolder folder;
  const std::string input = twoModes(folder);
  const ToolResult result =
      group({input, "-o", folder.path() + "out.jsonl", "--report", folder.path() + "report.html", "--jobs", "3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string html = readFile(folder.path() + "report.html");
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_GT(occurrences(html, "Content-Security-Policy\" content=\"default-src 'none'"), 0u);
  for (const char* external : {"<link", "src=", "url(", "@import", "href=\"http"}) {
    EXPECT_EQ(occurrences(html, external), 0u) << external;
  }
  // Both modes, the admitted-care extras, and the run's facts.
  for (const char* part : {"id=\"mode-APC\"", "id=\"mode-NAC\"", "aria-label=\"Spells by their number of episodes\"",
                           "aria-label=\"The 25 most frequent unbundled HRGs\"",
                           "aria-label=\"Records by grouping method flag\"", "<dt>threads</dt><dd>3</dd>",
                           "Marrowby 1.0 (Tallivant 2020-21), version 11"}) {
    EXPECT_GT(occurrences(html, part), 0u) << part;
  }
  EXPECT_EQ(occurrences(html, "<svg"), occurrences(html, "<div class=\"numbers\"><table") - 1)
      << "every chart has its table (and the run section one more)";
}

TEST(GroupReport, CountsTheCriticalCareFlag) {
  TempFolder folder;
  const ToolResult result = group({kRequests + "acc.jsonl", "-o", folder.path() + "out.jsonl", "--report",
                                   folder.path() + "report.html"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::size_t flagged = occurrences(readFile(folder.path() + "out.jsonl"), "\"Flag\":\"F\"");
  ASSERT_GT(flagged, 0u);
  EXPECT_GT(occurrences(readFile(folder.path() + "report.html"),
                        "<div class=\"figure\">" + std::to_string(flagged) +
                            "</div><div class=\"name\">day counts flagged (Flag F)</div>"),
            0u);
}

// A Group the plug-in knows not is counted on its own, and gets no row in the table per mode.
TEST(GroupReport, ARecordOfAnUnknownModeIsCountedUnderNoMode) {
  TempFolder folder;
  writeFile(folder.path() + "in.jsonl", R"({"Group":"XX","Spell":{"Id":"S1","Episodes":[{"Id":"1"}]}})"
                                        "\n" + readFile(kRequests + "em.jsonl"));
  const ToolResult result = group({folder.path() + "in.jsonl", "-o", folder.path() + "out.jsonl", "--report",
                                   folder.path() + "report.html"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string report = readFile(folder.path() + "report.html");
  EXPECT_GT(occurrences(report, "records of a mode the plug-in knows not (under no mode below)</dt><dd>1</dd>"), 0u);
  EXPECT_EQ(occurrences(report, "<td>XX</td>"), 0u);
  EXPECT_GT(occurrences(report, "<td>EM</td>"), 0u);
}

TEST(GroupReport, WhatItShowsIsEscaped) {
  // HRG texts come from the reference tables or from a file given to compare; markup in them is
  // shown as text.
  TempFolder folder;
  writeFile(folder.path() + "old.jsonl",
            R"({"Success":true,"Id":"S","Episodes":[{"Id":"1","Success":true,"HRG":"AA01A"}]})" "\n");
  writeFile(folder.path() + "new.jsonl",
            R"({"Success":true,"Id":"S","Episodes":[{"Id":"1","Success":true,"HRG":"<b onclick='x'>&"}]})" "\n");
  const ToolResult result = runTool(kTool, {"compare", folder.path() + "old.jsonl", folder.path() + "new.jsonl",
                                            "--report", folder.path() + "moves.html"});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const std::string html = readFile(folder.path() + "moves.html");
  EXPECT_EQ(occurrences(html, "<b onclick"), 0u);
  EXPECT_GT(occurrences(html, "&lt;b onclick=&#39;x&#39;&gt;&amp;"), 0u) << html;
}

// The rows of the page's table under the heading, from its body: one text per row, its cells
// joined with '|'.
std::vector<std::string> tableRows(const std::string& html, const std::string& heading) {
  std::vector<std::string> rows;
  const std::size_t at = html.find("<h3>" + heading + "</h3>");
  if (at == std::string::npos) return rows;
  const std::size_t end = html.find("</tbody>", at);
  for (std::size_t row = html.find("<tr>", html.find("<tbody>", at)); row < end;
       row = html.find("<tr>", row + 1)) {
    const std::size_t stop = html.find("</tr>", row);
    std::string cells;
    for (std::size_t cell = html.find("<td", row); cell < stop; cell = html.find("<td", cell + 1)) {
      const std::size_t text = html.find('>', cell) + 1;
      cells += (cells.empty() ? "" : "|") + html.substr(text, html.find("</td>", text) - text);
    }
    rows.push_back(cells);
  }
  return rows;
}

// --report-by counts each spell under the value of its first row: records, grouped, failed and
// the most frequent HRGs of grouped records, largest first, an empty value shown as such.
TEST(GroupReport, CountsByTheValueOfAColumn) {
  TempFolder folder;
  struct Case {
    const char* csv;
    const char* column;  // as given, in any case
    const char* heading;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"SpellId,Id,Group,Provider,Age,SEX,MAINSPEF,TRETSPEF,FIRSTATT,Procedure\n"
       "N2001,1,NAC,RX1,45,2,300,300,1,\n"
       "N2010,1,NAC,RX1,45,2,300,315,1,\n"
       "N2016,1,NAC,RX1,45,2,300,300,1,X929\n"  // UZ06: fails
       "N2002,1,NAC,ry2,45,2,300,300,1,X622\n"
       "N2017,1,NAC,,45,2,300,300,,\n",  // FIRSTATT blank: fails
       "provider", "Records by Provider",
       {"RX1|3|2|1|33.3%|WF01B 2", "(empty)|1|0|1|100.0%|", "ry2|1|1|0|0.0%|WF02B 1"}},
      // Neonatal days: the spell's unit is that of its first day; the failed day (code 07) is
      // counted as failed although its spell is grouped.
      {"SpellId,Id,Group,Unit,PROCODET,CCDate,DISDATE,NCC_CCUF,Age_days,DISMETH,GestLen,PerWt,CCAC\n"
       "NC5001,1,NCC,U1,RX1,20200401,20200415,13,10,1,38,3.100,02\n"
       "NC5001,2,NCC,U2,RX1,20200402,20200415,13,10,1,38,3.100,02;05\n"
       "NC5001,3,NCC,U2,RX1,20200403,20200415,14,10,1,38,3.100,05\n"
       "NC5005,1,NCC,U2,RX1,20200401,20200415,13,10,1,38,3.100,07\n",
       "Unit", "Records by Unit", {"U1|3|3|0|0.0%|XN02Z 2, XN04Z 1", "U2|1|0|1|100.0%|"}},
  };
  for (const Case& c : cases) {
    writeFile(folder.path() + "in.csv", c.csv);
    const ToolResult result = group({folder.path() + "in.csv", "-o", folder.path() + "out.csv", "--report",
                                     folder.path() + "report.html", "--report-by", c.column});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(tableRows(readFile(folder.path() + "report.html"), c.heading), c.rows) << c.column;
  }

  // Only the largest values are listed, and the page says how many more there are.
  std::string many = "SpellId,Id,Group,Clinic,Age,SEX,MAINSPEF,TRETSPEF,FIRSTATT\n";
  for (int spell = 1; spell <= 53; ++spell) {
    many += "S" + std::to_string(spell) + ",1,NAC,C" + std::to_string(100 + spell) + ",45,2,300,300,1\n";
  }
  many += "S54,1,NAC,C101,45,2,300,300,1\n";
  writeFile(folder.path() + "many.csv", many);
  ASSERT_EQ(group({folder.path() + "many.csv", "-o", folder.path() + "out.csv", "--report",
                   folder.path() + "many.html", "--report-by", "Clinic"}).exitCode, 0);
  const std::string html = readFile(folder.path() + "many.html");
  const std::vector<std::string> rows = tableRows(html, "Records by Clinic");
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(rows.front(), "C101|2|2|0|0.0%|WF01B 2");
  EXPECT_EQ(rows.back(), "C150|1|1|0|0.0%|WF01B 1");
  EXPECT_GT(occurrences(html, "The table shows the 50 values with the most records; 3 more values are not shown."), 0u);

  // What --report-by needs.
  struct Refusal {
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
  };
  const std::vector<Refusal> refusals = {
      {{folder.path() + "in.csv", "-o", folder.path() + "out.csv", "--report-by", "Unit"}, 2,
       "--report-by counts the report by a column: name the report with --report FILE.html"},
      {{kRequests + "nac.jsonl", "-o", folder.path() + "out.jsonl", "--report", folder.path() + "r.html",
        "--report-by", "Unit"},
       2, "--report-by names a column of CSV input; JSON lines have none"},
      {{folder.path() + "in.csv", "-o", folder.path() + "out.csv", "--report", folder.path() + "r.html",
        "--report-by", "Ward"},
       2, "the input " + folder.path() + "in.csv has no column Ward to count the report by (--report-by)"},
  };
  for (const Refusal& r : refusals) {
    const ToolResult result = group(r.arguments);
    EXPECT_EQ(result.exitCode, r.exitCode) << result.err;
    EXPECT_GT(occurrences(result.err, r.message), 0u) << result.err;
  }
  const std::vector<std::string> names = folderNames(folder.path());
  EXPECT_EQ(std::count(names.begin(), names.end(), "r.html"), 0) << "no report of a refused run";
}

TEST(GroupReport, AReportThatCannotBeWrittenCostsNoFile) {
  TempFolder folder;
  const std::string input = twoModes(folder);
  writeFile(folder.path() + "out.jsonl", "earlier answers\n");
  const ToolResult result = group({input, "-o", folder.path() + "out.jsonl", "--report",
                                   folder.path() + "no-such-folder/report.html"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_GT(occurrences(result.err, "cannot write the report " + folder.path() + "no-such-folder/report.html: "),
            0u)
      << result.err;
  EXPECT_EQ(readFile(folder.path() + "out.jsonl"), "earlier answers\n");
  EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"apc-nac.jsonl", "out.jsonl"}));

  const ToolResult clash = group({input, "-o", folder.path() + "out.jsonl", "--report", folder.path() + "r.html",
                                  "--errors", folder.path() + "r.html"});
  EXPECT_EQ(clash.exitCode, 2);
  EXPECT_GT(occurrences(clash.err, "--report and --errors name the same file"), 0u) << clash.err;
}

}  // namespace
}  // namespace marrowby

namespace marrowby {
namespace {

using namespace testing;

// Many workers tally and write the long rows of their own batches: the rows come out in input
// order and the report counts every record, exactly as with one worker.
TEST(GroupReportThreads, ManyWorkersGiveWhatOneGives) {
  TempFolder folder;
  std::string input;
  for (int copy = 0; copy < 20; ++copy) {
    for (const char* mode : {"apc", "nac", "em", "acc", "ncc", "pcc", "nrd"}) {
      input += readFile(kRequests + mode + ".jsonl");
    }
  }
  writeFile(folder.path() + "in.jsonl", input);
  for (const char* jobs : {"1", "8"}) {
    const std::string prefix = folder.path() + "jobs" + jobs + "-";
    const ToolResult result = group({folder.path() + "in.jsonl", "--jobs", jobs, "-o", prefix + "out.jsonl",
                                     "--report", prefix + "report.html", "--unbundled", prefix + "unbundled.csv",
                                     "--errors", prefix + "errors.csv"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  for (const char* output : {"unbundled.csv", "errors.csv"}) {
    EXPECT_EQ(readFile(folder.path() + "jobs1-" + output), readFile(folder.path() + "jobs8-" + output)) << output;
  }
  // The two pages differ only in the run's facts (time, duration, rate, threads).
  auto figures = [](const std::string& html) {
    const std::size_t modes = html.find("<h3>Modes</h3>");
    return modes == std::string::npos ? std::string() : html.substr(modes);
  };
  const std::string one = figures(readFile(folder.path() + "jobs1-report.html"));
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(one, figures(readFile(folder.path() + "jobs8-report.html")));
}

// The summary JSON and the report name the tables: the last part of the folder, the folder,
// and the digest of its SHA256SUMS file when it has one.
TEST(GroupTables, TheSummaryAndTheReportNameTheTableSet) {
  TempFolder folder;
  const std::string tables = folder.path() + "2021-22/";
  std::filesystem::create_directories(tables);
  for (const auto& entry : std::filesystem::directory_iterator(kDemoData)) {
    if (entry.path().extension() == ".enc") std::filesystem::copy_file(entry.path(), tables + entry.path().filename().string());
  }
  for (const bool sums : {false, true}) {
    SCOPED_TRACE(sums);
    // The demo's SHA256SUMS lists the six tables copied.
    if (sums) std::filesystem::copy_file(kDemoData + "SHA256SUMS", tables + "SHA256SUMS");
    const std::string digest = sums ? *host::sha256HexOfFile(tables + "SHA256SUMS") : "";
    const ToolResult result = runTool(kTool, {"group", "--data", tables, kRequests + "em.csv", "-o", folder.path() + "out.csv",
                                              "--summary", folder.path() + "summary.json", "--report", folder.path() + "r.html"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    rapidjson::Document summary;
    summary.Parse(readFile(folder.path() + "summary.json").c_str());
    ASSERT_TRUE(summary.IsObject() && summary.HasMember("tables"));
    const rapidjson::Value& set = summary["tables"];
    EXPECT_STREQ(set["name"].GetString(), "2021-22");
    EXPECT_EQ(std::string(set["folder"].GetString()), tables);
    if (sums) {
      EXPECT_EQ(std::string(set["sha256sums"].GetString()), digest);
    } else {
      EXPECT_TRUE(set["sha256sums"].IsNull());
    }
    const std::string html = readFile(folder.path() + "r.html");
    EXPECT_NE(html.find(sums ? digest : std::string("none (the folder has no SHA256SUMS)")), std::string::npos);
  }
}

}  // namespace
}  // namespace marrowby
