#pragma once
// One self-contained HTML page for the reports of "marrowby group" and "marrowby compare": its
// styles and its one small script are inline, and its Content-Security-Policy forbids loading
// anything else, so the page opens the same with or without a network.

#include <string>
#include <utility>
#include <vector>

namespace marrowby::host {

struct HtmlTable {
  std::string caption;
  std::vector<std::string> headers;
  std::vector<bool> numeric;  // per column: right-aligned and sorted as numbers
  // Cells as plain text (escaped when written). A numeric cell sorts by its leading number with
  // the thousands separators dropped ("1,234  (5.0%)" sorts as 1234).
  std::vector<std::vector<std::string>> rows;
  bool sortable = false;  // the headers become buttons that sort the rows
};

std::string tableHtml(const HtmlTable& table);

class HtmlPage {
 public:
  HtmlPage(const std::string& title, const std::string& subtitle);

  // Starts a section with a heading; the previous one ends. id is the anchor of the section.
  void section(const std::string& heading, const std::string& id);
  // Figures as labelled tiles ("records read  1,234").
  void tiles(const std::vector<std::pair<std::string, std::string>>& tiles);
  // A chart with the table of its numbers beside it, or below it (for a wide table).
  enum Layout { kTableBeside, kTableBelow };
  void figure(const std::string& heading, const std::string& svg, const HtmlTable& numbers,
              Layout layout = kTableBeside);
  // A table on its own, under a heading.
  void table(const std::string& heading, const HtmlTable& table);
  // Name and value pairs as a definition list.
  void facts(const std::vector<std::pair<std::string, std::string>>& facts);
  // A paragraph of plain text.
  void paragraph(const std::string& text);

  // The whole document. The page is not used afterwards.
  std::string finish();

 private:
  std::string body_;
  std::string title_;
  std::string subtitle_;
  std::string navigation_;
  bool inSection_ = false;
};

}  // namespace marrowby::host
