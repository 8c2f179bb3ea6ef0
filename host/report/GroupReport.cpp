#include "host/report/GroupReport.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

#include "host/plugin/ModeOrder.h"
#include "host/report/HtmlPage.h"
#include "host/report/HtmlText.h"
#include "host/report/SvgChart.h"

namespace marrowby::host {

namespace {

constexpr std::size_t kChartedHrgs = 25;
constexpr std::size_t kChartedErrors = 15;
// The values of the --report-by column shown, the largest first, and the HRGs of each.
constexpr std::size_t kShownValues = 50;
constexpr std::size_t kHrgsPerValue = 5;

const char* const kGrouped = "#3f8f5f";
const char* const kWithoutHrg = "#d9a23a";
const char* const kFailed = "#c2504b";

using Ranked = std::vector<std::pair<std::string, std::uint64_t>>;

// Most frequent first; equal counts in text order, so that the page is the same for the same run.
Ranked ranked(const std::unordered_map<std::string, std::uint64_t>& counts) {
  Ranked sorted(counts.begin(), counts.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  return sorted;
}

const char* flagMeaning(const std::string& letter) {
  static const std::pair<const char*, const char*> kMeanings[] = {
      {"M", "trauma"}, {"B", "burn"}, {"P", "procedure"}, {"G", "global exception or default"},
      {"D", "diagnosis"}, {"O", "outpatient attendance"}, {"U", "not grouped (UZ01Z)"}};
  for (const auto& [name, meaning] : kMeanings) {
    if (letter == name) return meaning;
  }
  return "";
}

std::string secondsText(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

std::string rateText(std::uint64_t count, double seconds) {
  if (seconds <= 0) return "-";
  return groupedNumber(static_cast<std::uint64_t>(static_cast<double>(count) / seconds + 0.5)) + " per second";
}

// A ranked count as a bar chart of its first entries beside a table of all of them.
void rankedFigure(HtmlPage& page, const std::string& heading, const std::string& chartTitle,
                  const std::string& what, const Ranked& entries, std::uint64_t whole,
                  std::size_t charted, const char* counted = "records") {
  std::vector<ChartBar> bars;
  HtmlTable table;
  table.caption = entries.size() > charted
                      ? "All " + std::to_string(entries.size()) + " of them, most frequent first; the "
                            "chart shows the first " + std::to_string(charted)
                      : chartTitle;
  table.headers = {what, counted, "share"};
  table.numeric = {false, true, true};
  table.sortable = entries.size() > 1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string share = percentText(entries[i].second, whole);
    if (i < charted) bars.push_back({entries[i].first, entries[i].second, share});
    table.rows.push_back({entries[i].first, groupedNumber(entries[i].second), share});
  }
  page.figure(heading, horizontalBarChart(chartTitle, bars), table);
}

void outcomeFigure(HtmlPage& page, const ModeCounts& counts) {
  const std::uint64_t withHrg = counts.episodesGrouped - std::min(counts.episodesGrouped, counts.groupedWithoutHrg);
  const std::vector<ChartSegment> segments = {
      {"grouped", withHrg, kGrouped},
      {"grouped without an HRG", counts.groupedWithoutHrg, kWithoutHrg},
      {"failed", counts.episodesFailed, kFailed}};
  HtmlTable table;
  table.caption = "Records by outcome";
  table.headers = {"outcome", "records", "share"};
  table.numeric = {false, true, true};
  for (const ChartSegment& segment : segments) {
    table.rows.push_back({segment.label, groupedNumber(segment.value),
                          percentText(segment.value, counts.episodesRead)});
  }
  page.figure("Outcome", stackedBarChart("Records by outcome", segments), table);
}

void errorFigure(HtmlPage& page, const ModeTally& tally, const ModeCounts& counts) {
  struct Row {
    std::string level, field, message;
    ErrorTally counted;
  };
  std::vector<Row> rows;
  for (const auto& [key, counted] : tally.errors) {
    const std::size_t first = key.find('\t');
    const std::size_t second = key.find('\t', first + 1);
    rows.push_back({key.substr(0, first), key.substr(first + 1, second - first - 1), key.substr(second + 1), counted});
  }
  if (rows.empty()) {
    page.paragraph("No record of this mode carries an error.");
    return;
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.counted.errors != b.counted.errors) return a.counted.errors > b.counted.errors;
    return std::tie(a.level, a.field, a.message) < std::tie(b.level, b.field, b.message);
  });
  std::vector<ChartBar> bars;
  HtmlTable table;
  table.caption = "Errors by field and message; the share is of the records (episodes, or spells "
                  "for spell errors) read. Press a heading to sort.";
  table.headers = {"level", "field", "message", "errors", "records affected", "share of records"};
  table.numeric = {false, false, false, true, true, true};
  table.sortable = true;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const std::uint64_t whole = row.level == "spell" ? counts.spellsRead : counts.episodesRead;
    const std::string share = percentText(row.counted.records, whole);
    if (i < kChartedErrors) {
      const std::string label = (row.level == "spell" ? "spell " : "") + row.field + ": " + row.message;
      bars.push_back({label, row.counted.errors, share});
    }
    table.rows.push_back({row.level, row.field, row.message, groupedNumber(row.counted.errors),
                          groupedNumber(row.counted.records), share});
  }
  page.figure("Errors by field and message", horizontalBarChart("Errors by field and message", bars), table,
              HtmlPage::kTableBelow);
}

void methodFlagFigure(HtmlPage& page, const ModeTally& tally, std::uint64_t records) {
  std::vector<ChartBar> bars;
  HtmlTable table;
  table.caption = "Records by grouping method flag (GroupingMethodFlag)";
  table.headers = {"flag", "meaning", "records", "share"};
  table.numeric = {false, false, true, true};
  for (const auto& [letter, count] : ranked(tally.methodFlags)) {
    const std::string share = percentText(count, records);
    bars.push_back({letter + "  " + flagMeaning(letter), count, share});
    table.rows.push_back({letter, flagMeaning(letter), groupedNumber(count), share});
  }
  page.figure("Grouping method flags", horizontalBarChart("Records by grouping method flag", bars), table);
}

void episodesPerSpellFigure(HtmlPage& page, const ModeTally& tally, std::uint64_t spells) {
  std::vector<ChartBar> bars;
  HtmlTable table;
  table.caption = "Spells by their number of episodes";
  table.headers = {"episodes", "spells", "share"};
  table.numeric = {true, true, true};
  const std::uint64_t most = tally.episodesPerSpell.empty() ? 0 : tally.episodesPerSpell.rbegin()->first;
  for (std::uint64_t episodes = 1; episodes <= most; ++episodes) {
    auto found = tally.episodesPerSpell.find(episodes);
    const std::uint64_t count = found == tally.episodesPerSpell.end() ? 0 : found->second;
    bars.push_back({std::to_string(episodes), count, ""});
    if (count > 0) table.rows.push_back({std::to_string(episodes), groupedNumber(count), percentText(count, spells)});
  }
  page.figure("Episodes per spell", columnChart("Spells by their number of episodes", bars), table);
}

void modeSection(HtmlPage& page, const std::string& mode, const ModeCounts& counts,
                 const ModeTally& tally) {
  page.section(mode.empty() ? "Mode not known" : mode, "mode-" + (mode.empty() ? std::string("unknown") : mode));
  std::vector<std::pair<std::string, std::string>> tiles = {
      {"records read", groupedNumber(counts.episodesRead)},
      {"grouped", groupedNumber(counts.episodesGrouped)},
      {"failed", groupedNumber(counts.episodesFailed)},
      {"grouped without an HRG", groupedNumber(counts.groupedWithoutHrg)}};
  if (counts.spellsRead != counts.episodesRead) {
    tiles.push_back({"spells read", groupedNumber(counts.spellsRead)});
    tiles.push_back({"spells grouped", groupedNumber(counts.spellsGrouped)});
    tiles.push_back({"spells failed", groupedNumber(counts.spellsFailed)});
    tiles.push_back({"spells with a failed episode", groupedNumber(counts.spellsWithFailedEpisode)});
  }
  if (mode == "ACC") tiles.push_back({"day counts flagged (Flag F)", groupedNumber(tally.flagged)});
  page.tiles(tiles);
  if (tally.flagged > 0) {
    page.paragraph(groupedNumber(tally.flagged) + " records (" + percentText(tally.flagged, counts.episodesRead) +
                   ") carry the critical care Flag \"F\": their day counts do not fit the period (no "
                   "valid period, or level or respiratory support days beyond it). A warning only: "
                   "their HRG stands.");
  }
  if (counts.failedWithoutError > 0) {
    page.paragraph(groupedNumber(counts.failedWithoutError) +
                   " records failed without an error of their own or of their spell.");
  }
  if (tally.groupedWithFailedEpisode > 0) {
    page.paragraph(groupedNumber(tally.groupedWithFailedEpisode) +
                   " spells count as grouped although an episode of theirs failed: in this mode a "
                   "spell fails by its own errors only, so \"spells with a failed episode\" counts "
                   "the spells that hold a failure.");
  }
  outcomeFigure(page, counts);
  // The spell's own HRG, where the answers have one, is what the activity is counted by; the
  // episodes' HRGs follow it. Failed records carry the failure HRG and are shown under Outcome.
  const bool bySpell = !tally.spellHrgs.empty();
  if (bySpell) {
    rankedFigure(page, "Most frequent spell HRGs",
                 "The " + std::to_string(kChartedHrgs) + " most frequent spell HRGs", "spell HRG",
                 ranked(tally.spellHrgs), counts.spellsRead, kChartedHrgs, "spells");
    if (counts.spellsFailed > 0) {
      page.paragraph(groupedNumber(counts.spellsFailed) + " failed spells (" +
                     percentText(counts.spellsFailed, counts.spellsRead) +
                     ") are not ranked: their HRG marks the failure.");
    }
  }
  if (!tally.hrgs.empty()) {
    rankedFigure(page, bySpell ? "Most frequent episode HRGs" : "Most frequent HRGs",
                 "The " + std::to_string(kChartedHrgs) + (bySpell ? " most frequent episode HRGs" : " most frequent HRGs"),
                 bySpell ? "episode HRG" : "HRG", ranked(tally.hrgs), counts.episodesRead, kChartedHrgs);
  }
  if (counts.episodesFailed > 0 && (bySpell || !tally.hrgs.empty())) {
    page.paragraph(groupedNumber(counts.episodesFailed) + " failed records (" +
                   percentText(counts.episodesFailed, counts.episodesRead) +
                   ") are not ranked as an HRG nor as a chapter: their HRG (UZ01Z) marks the failure, "
                   "and they are counted under Outcome.");
  }
  const auto& charted = bySpell ? tally.spellHrgs : tally.hrgs;
  if (!charted.empty()) {
    std::unordered_map<std::string, std::uint64_t> chapters;
    for (const auto& [hrg, count] : charted) chapters[hrg.substr(0, 1)] += count;
    rankedFigure(page, "HRG chapters",
                 bySpell ? "Spells by the chapter of their HRG (first letter)" : "Records by HRG chapter (first letter)",
                 "chapter", ranked(chapters), bySpell ? counts.spellsRead : counts.episodesRead, chapters.size(),
                 bySpell ? "spells" : "records");
  }
  errorFigure(page, tally, counts);
  if (!tally.methodFlags.empty()) methodFlagFigure(page, tally, counts.episodesRead);
  if (mode == "APC") {
    episodesPerSpellFigure(page, tally, counts.spellsRead);
    if (tally.unbundled.empty()) {
      page.paragraph("No episode has an unbundled HRG.");
    } else {
      rankedFigure(page, "Most frequent unbundled HRGs",
                   "The " + std::to_string(kChartedHrgs) + " most frequent unbundled HRGs", "unbundled HRG",
                   ranked(tally.unbundled), tally.unbundledElements, kChartedHrgs, "elements");
    }
    if (tally.unbundledFailed > 0) {
      page.paragraph(groupedNumber(tally.unbundledFailed) + " unbundled elements (" +
                     percentText(tally.unbundledFailed, tally.unbundledElements) +
                     ") are UZ01Z, a procedure that cannot be grouped (its record fails): not ranked.");
    }
  }
}

// Records, grouped, failed and the most frequent HRGs per value of the --report-by column.
void valueSection(HtmlPage& page, const std::string& column, const ReportTally& tally) {
  page.section("By " + column, "by-value");
  if (tally.byValue.empty()) {
    page.paragraph("No spell was grouped.");
    return;
  }
  std::vector<const std::pair<const std::string, ValueTally>*> values;
  for (const auto& entry : tally.byValue) values.push_back(&entry);
  std::sort(values.begin(), values.end(), [](const auto* a, const auto* b) {
    return a->second.records != b->second.records ? a->second.records > b->second.records : a->first < b->first;
  });
  HtmlTable table;
  table.caption = "Per value of " + column + " (of each spell's first row), most records first. The HRGs "
                  "are the spell's own where the mode has one, else the episodes'; failed records are "
                  "not among them.";
  table.headers = {column, "records", "grouped", "failed", "share failed",
                   "the " + std::to_string(kHrgsPerValue) + " most frequent HRGs"};
  table.numeric = {false, true, true, true, true, false};
  table.sortable = values.size() > 1;
  for (std::size_t i = 0; i < values.size() && i < kShownValues; ++i) {
    const auto& [value, counted] = *values[i];
    std::string hrgs;
    const Ranked top = ranked(counted.hrgs);
    for (std::size_t h = 0; h < top.size() && h < kHrgsPerValue; ++h) {
      hrgs += (h == 0 ? "" : ", ") + top[h].first + " " + groupedNumber(top[h].second);
    }
    table.rows.push_back({value.empty() ? "(empty)" : value, groupedNumber(counted.records),
                          groupedNumber(counted.grouped), groupedNumber(counted.failed),
                          percentText(counted.failed, counted.records), hrgs});
  }
  page.table("Records by " + column, table);
  if (values.size() > kShownValues) {
    page.paragraph("The table shows the " + std::to_string(kShownValues) + " values with the most records; " +
                   groupedNumber(values.size() - kShownValues) + " more values are not shown.");
  }
}

}  // namespace

std::string groupReportHtml(const GroupSummary& summary, const ReportTally& tally,
                            const ReportFacts& facts) {
  HtmlPage page("Marrowby grouping report", facts.input);
  std::vector<std::string> modes;
  for (const auto& entry : summary.modes) modes.push_back(entry.first);
  std::stable_sort(modes.begin(), modes.end(),
                   [](const std::string& a, const std::string& b) { return modeRank(a) < modeRank(b); });

  page.section("Run", "run");
  std::vector<std::pair<std::string, std::string>> run = {{"input", facts.input}, {"data folder", facts.dataFolder}};
  if (!facts.tables.folder.empty()) {
    run.emplace_back("tables", facts.tables.name);
    run.emplace_back(std::string(kTableSumsFile) + " digest",
                     !facts.tables.sumsDigest.empty() ? facts.tables.sumsDigest
                     : !facts.tables.sumsProblem.empty() ? "unreadable: " + facts.tables.sumsProblem
                                                         : "none (the folder has no " + std::string(kTableSumsFile) + ")");
  }
  run.insert(run.end(), {{"plug-in", facts.plugin},
              {"started", facts.started},
              {"duration", secondsText(facts.seconds)},
              {"records per second", rateText(summary.episodesRead, facts.seconds)},
              {"threads", std::to_string(facts.threads)},
              {summary.tooLongRecords > 0 ? "records not sent (malformed or longer than --max-request)"
                                          : "records not sent (malformed)",
               groupedNumber(summary.malformedRecords)}});
  if (summary.unknownModeRecords > 0) {
    run.emplace_back("records of a mode the plug-in knows not (under no mode below)",
                     groupedNumber(summary.unknownModeRecords));
  }
  page.facts(run);
  HtmlTable overview;
  overview.caption = "Records (episodes) and spells per mode";
  overview.headers = {"mode", "records read", "grouped", "failed", "grouped without an HRG", "spells read",
                      "spells grouped", "spells failed", "spells with a failed episode"};
  overview.numeric = {false, true, true, true, true, true, true, true, true};
  for (const std::string& mode : modes) {
    const ModeCounts& c = summary.modes.at(mode);
    overview.rows.push_back({mode.empty() ? "not known" : mode, groupedNumber(c.episodesRead),
                             groupedNumber(c.episodesGrouped), groupedNumber(c.episodesFailed),
                             groupedNumber(c.groupedWithoutHrg), groupedNumber(c.spellsRead),
                             groupedNumber(c.spellsGrouped), groupedNumber(c.spellsFailed),
                             groupedNumber(c.spellsWithFailedEpisode)});
  }
  page.table("Modes", overview);

  if (!facts.reportBy.empty()) valueSection(page, facts.reportBy, tally);

  static const ModeTally kNothing;
  for (const std::string& mode : modes) {
    auto found = tally.modes.find(mode);
    modeSection(page, mode, summary.modes.at(mode), found == tally.modes.end() ? kNothing : found->second);
  }
  return page.finish();
}

}  // namespace marrowby::host
