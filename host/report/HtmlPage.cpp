#include "host/report/HtmlPage.h"

#include "host/report/HtmlText.h"

namespace marrowby::host {

namespace {

const char* const kStyle = R"css(
:root { --ink: #1f2933; --muted: #5c6b7a; --line: #d9e0e7; --bar: #3b6ea5; --paper: #ffffff;
        --wash: #f4f6f8; }
* { box-sizing: border-box; }
body { margin: 0; font: 14px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif;
       color: var(--ink); background: var(--wash); }
header { background: #243b53; color: #fff; padding: 18px 32px 14px; }
header h1 { margin: 0; font-size: 22px; font-weight: 600; }
header p { margin: 4px 0 0; color: #d9e2ec; }
nav { background: #334e68; padding: 6px 32px; }
nav a { color: #f0f4f8; margin-right: 18px; text-decoration: none; font-size: 13px; }
nav a:hover { text-decoration: underline; }
main { padding: 8px 32px 40px; max-width: 1280px; }
section.mode { background: var(--paper); border: 1px solid var(--line); border-radius: 6px;
               margin: 18px 0; padding: 4px 22px 18px; }
h2 { font-size: 19px; margin: 14px 0 8px; }
h3 { font-size: 15px; margin: 18px 0 6px; color: #334e68; }
.tiles { display: flex; flex-wrap: wrap; gap: 10px; margin: 6px 0 8px; }
.tile { border: 1px solid var(--line); border-radius: 5px; padding: 6px 14px; min-width: 120px; background: var(--wash); }
.tile .figure { font-size: 20px; font-weight: 600; font-variant-numeric: tabular-nums; }
.tile .name { font-size: 12px; color: var(--muted); }
.figure-row { display: flex; flex-wrap: wrap; gap: 24px; align-items: flex-start; }
.figure-row .picture { flex: 0 1 560px; min-width: 320px; }
.figure-row .numbers { flex: 1 1 300px; max-height: 420px; overflow: auto; }
.figure-row.below { flex-direction: column; align-items: stretch; }
.figure-row.below .picture, .figure-row.below .numbers { flex: none; width: 100%; }
svg.chart { display: block; max-width: 100%; height: auto; font-size: 12px; }
svg.chart .bar rect { fill: var(--bar); }
svg.chart text { fill: var(--ink); }
svg.chart .value { fill: var(--muted); font-variant-numeric: tabular-nums; }
svg.chart .axis { stroke: var(--line); }
table { border-collapse: collapse; font-size: 13px; width: 100%; }
caption { text-align: left; color: var(--muted); font-size: 12px; padding-bottom: 4px; }
th, td { padding: 3px 8px; border-bottom: 1px solid var(--line); text-align: left; vertical-align: top; }
th { background: var(--wash); font-weight: 600; position: sticky; top: 0; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
th button { font: inherit; font-weight: 600; border: 0; background: none; padding: 0; cursor: pointer; color: inherit; }
th button::after { content: " \2195"; color: var(--muted); font-weight: 400; }
th[aria-sort="ascending"] button::after { content: " \2191"; }
th[aria-sort="descending"] button::after { content: " \2193"; }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: 2px 18px; margin: 6px 0; }
dl.facts dt { color: var(--muted); }
dl.facts dd { margin: 0; word-break: break-all; }
p.note { color: var(--muted); }
/* On paper every table prints whole: no box scrolls or clips, long tables run on over pages with
   their headings repeated, and no row is cut in two. */
@media print {
  body { background: #fff; font-size: 11px; }
  header { background: none; color: #000; padding: 0 0 6px; border-bottom: 1px solid #000; }
  header p { color: #333; }
  nav { display: none; }
  main { padding: 0; max-width: none; }
  section.mode { border: 0; border-radius: 0; margin: 0; padding: 0 0 12px; }
  section.mode + section.mode { break-before: page; }
  .figure-row { display: block; }
  .figure-row .picture { width: auto; max-width: 560px; min-width: 0; break-inside: avoid; }
  .numbers, .figure-row .numbers { max-height: none; overflow: visible; width: 100%; }
  th { position: static; }
  thead { display: table-header-group; }
  tr, .tile, svg.chart { break-inside: avoid; }
  h2, h3, caption { break-after: avoid; }
  /* A heading repeated on the next page shows the text of a button blank: the heading's text
     is printed from its label instead. */
  th button { display: none; }
  th[data-label]::before { content: attr(data-label); }
  .tile { background: none; }
}
)css";

// Sorts a table by the column whose header button was pressed; a second press reverses.
const char* const kScript = R"js(
(function () {
  function key(cell, numeric) {
    var text = cell.textContent.trim();
    if (!numeric) return text.toLowerCase();
    var n = parseFloat(text.replace(/,/g, ''));
    return isNaN(n) ? -Infinity : n;
  }
  document.querySelectorAll('table.sortable').forEach(function (table) {
    var headers = table.querySelectorAll('thead th');
    headers.forEach(function (th, column) {
      var button = th.querySelector('button');
      if (!button) return;
      button.addEventListener('click', function () {
        var numeric = th.classList.contains('number');
        var descending = th.getAttribute('aria-sort') !== 'descending';
        headers.forEach(function (other) { other.setAttribute('aria-sort', 'none'); });
        th.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
        var body = table.tBodies[0];
        var rows = Array.prototype.slice.call(body.rows);
        rows.sort(function (a, b) {
          var x = key(a.cells[column], numeric), y = key(b.cells[column], numeric);
          var order = x < y ? -1 : x > y ? 1 : 0;
          return descending ? -order : order;
        });
        rows.forEach(function (row) { body.appendChild(row); });
      });
    });
  });
})();
)js";

}  // namespace

std::string tableHtml(const HtmlTable& table) {
  std::string html = std::string("<table") + (table.sortable ? " class=\"sortable\"" : "") + ">";
  if (!table.caption.empty()) html += "<caption>" + escapeHtml(table.caption) + "</caption>";
  html += "<thead><tr>";
  for (std::size_t i = 0; i < table.headers.size(); ++i) {
    const bool numeric = i < table.numeric.size() && table.numeric[i];
    html += std::string("<th scope=\"col\"") + (numeric ? " class=\"number\"" : "") +
            (table.sortable ? " aria-sort=\"none\" data-label=\"" + escapeHtml(table.headers[i]) +
                                  "\"><button type=\"button\">"
                            : ">") +
            escapeHtml(table.headers[i]) + (table.sortable ? "</button></th>" : "</th>");
  }
  html += "</tr></thead><tbody>";
  for (const auto& row : table.rows) {
    html += "<tr>";
    for (std::size_t i = 0; i < row.size(); ++i) {
      const bool numeric = i < table.numeric.size() && table.numeric[i];
      html += std::string(numeric ? "<td class=\"number\">" : "<td>") + escapeHtml(row[i]) + "</td>";
    }
    html += "</tr>";
  }
  return html + "</tbody></table>";
}

HtmlPage::HtmlPage(const std::string& title, const std::string& subtitle)
    : title_(title), subtitle_(subtitle) {}

void HtmlPage::section(const std::string& heading, const std::string& id) {
  if (inSection_) body_ += "</section>\n";
  inSection_ = true;
  body_ += "<section class=\"mode\" id=\"" + escapeHtml(id) + "\"><h2>" + escapeHtml(heading) + "</h2>\n";
  navigation_ += "<a href=\"#" + escapeHtml(id) + "\">" + escapeHtml(heading) + "</a>";
}

void HtmlPage::tiles(const std::vector<std::pair<std::string, std::string>>& tiles) {
  body_ += "<div class=\"tiles\">";
  for (const auto& [name, figure] : tiles) {
    body_ += "<div class=\"tile\"><div class=\"figure\">" + escapeHtml(figure) +
             "</div><div class=\"name\">" + escapeHtml(name) + "</div></div>";
  }
  body_ += "</div>\n";
}

void HtmlPage::figure(const std::string& heading, const std::string& svg, const HtmlTable& numbers,
                      Layout layout) {
  body_ += "<h3>" + escapeHtml(heading) + "</h3><div class=\"figure-row" +
           (layout == kTableBelow ? " below" : "") + "\"><div class=\"picture\">" +
           svg + "</div><div class=\"numbers\">" + tableHtml(numbers) + "</div></div>\n";
}

void HtmlPage::table(const std::string& heading, const HtmlTable& table) {
  body_ += "<h3>" + escapeHtml(heading) + "</h3><div class=\"numbers\">" + tableHtml(table) + "</div>\n";
}

void HtmlPage::facts(const std::vector<std::pair<std::string, std::string>>& facts) {
  body_ += "<dl class=\"facts\">";
  for (const auto& [name, value] : facts) {
    body_ += "<dt>" + escapeHtml(name) + "</dt><dd>" + escapeHtml(value) + "</dd>";
  }
  body_ += "</dl>\n";
}

void HtmlPage::paragraph(const std::string& text) {
  body_ += "<p class=\"note\">" + escapeHtml(text) + "</p>\n";
}

std::string HtmlPage::finish() {
  if (inSection_) body_ += "</section>\n";
  inSection_ = false;
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>" + escapeHtml(title_) + "</title><style>" + kStyle + "</style></head>\n<body>\n";
  html += "<header><h1>" + escapeHtml(title_) + "</h1><p>" + escapeHtml(subtitle_) + "</p></header>\n";
  if (!navigation_.empty()) html += "<nav>" + navigation_ + "</nav>\n";
  html += "<main>\n" + body_ + "</main>\n<script>" + kScript + "</script>\n</body></html>\n";
  return html;
}

}  // namespace marrowby::host
