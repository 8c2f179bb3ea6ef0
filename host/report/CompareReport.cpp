#include "host/report/CompareReport.h"

#include "host/report/HtmlPage.h"
#include "host/report/HtmlText.h"
#include "host/report/SvgChart.h"

namespace marrowby::host {

namespace {

constexpr std::size_t kChartedMoves = 20;

std::string hrgOrNone(const std::string& hrg) { return hrg.empty() ? "(none)" : hrg; }

void modeSection(HtmlPage& page, const std::string& heading, const std::string& id,
                 const ComparisonCounts& counts) {
  page.section(heading, id);
  const std::uint64_t changed = counts.inBoth - counts.unchanged;
  page.tiles({{"records in both", groupedNumber(counts.inBoth)},
              {"unchanged", groupedNumber(counts.unchanged)},
              {"changed", groupedNumber(changed)},
              {"HRG changed", groupedNumber(counts.hrgChanged)},
              {"Success changed", groupedNumber(counts.successChanged)},
              {"only in OLD", groupedNumber(counts.onlyOld)},
              {"only in NEW", groupedNumber(counts.onlyNew)}});
  if (counts.errorsChanged > 0 || counts.fieldsChanged > 0) {
    page.paragraph("Of the changed records, " + groupedNumber(counts.errorsChanged) +
                   " kept their HRG and Success but carry other errors, and " +
                   groupedNumber(counts.fieldsChanged) +
                   " differ only in another output field (a flag, an unbundled HRG).");
  }
  const std::vector<HrgMove> moves = rankedMoves(counts);
  if (moves.empty()) {
    page.paragraph("No record moved to another HRG.");
    return;
  }
  std::vector<ChartBar> bars;
  HtmlTable table;
  table.caption = "HRG moves, most frequent first (share of the records in both)";
  table.headers = {"OLD HRG", "NEW HRG", "records", "share"};
  table.numeric = {false, false, true, true};
  table.sortable = true;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const HrgMove& move = moves[i];
    const std::string share = percentText(move.count, counts.inBoth);
    if (i < kChartedMoves) {
      bars.push_back({hrgOrNone(move.from) + " \u2192 " + hrgOrNone(move.to), move.count, share});
    }
    table.rows.push_back({hrgOrNone(move.from), hrgOrNone(move.to), groupedNumber(move.count), share});
  }
  page.figure("HRG moves (OLD \u2192 NEW)", horizontalBarChart("The most frequent HRG moves", bars), table);
}

}  // namespace

std::string compareReportHtml(const RunComparison& comparison, const std::string& oldName,
                              const std::string& newName,
                              const std::vector<std::pair<std::string, std::string>>& facts) {
  HtmlPage page("Marrowby comparison", "OLD " + oldName + "  \u2192  NEW " + newName);
  if (!facts.empty()) {
    page.section("Compared", "compared");
    page.facts(facts);
  }
  const std::vector<std::string> modes = comparison.modes();
  if (modes.size() != 1) modeSection(page, "All modes", "all", comparison.total());
  for (const std::string& mode : modes) {
    modeSection(page, mode.empty() ? "Mode not known" : mode, mode.empty() ? "unknown" : mode,
                comparison.byMode().at(mode));
  }
  return page.finish();
}

}  // namespace marrowby::host
