#include "host/input/DateColumnCheck.h"

#include "host/input/CsvRowCells.h"

namespace marrowby::host {

DateColumnCheck::DateColumnCheck(const CsvLayout& layout)
    : layout_(layout), saidDashed_(layout.columns().size(), false), saidSlashed_(layout.columns().size(), false),
      saidOtherOrder_(layout.columns().size(), false) {}

void DateColumnCheck::look(const RecordBlock& block, char delimiter) {
  const std::vector<CsvColumn>& columns = layout_.columns();
  for (const InputRecord& record : block.records) {
    if (!record.problem.empty()) continue;
    for (std::size_t r = 0; r < record.rowCount; ++r) {
      const RowSpan& row = block.rows[record.firstRow + r];
      rowCells(block, row, delimiter, cells_, quoted_);
      for (std::size_t c = 0; c < columns.size() && c < cells_.size(); ++c) {
        if (!columns[c].date) continue;
        const std::string_view cell = cells_[c];
        const DateShape shape = dateShape(cell);
        if (shape == DateShape::Other) continue;
        std::vector<bool>& said = shape == DateShape::Dashed ? saidDashed_ : saidSlashed_;
        if (said[c]) continue;
        const std::string where = " (" + std::string(cell) + ", line " + std::to_string(row.line) + ")";
        char digits[8];
        const bool rewritten = rewriteDate(cell, layout_.dateOrder(), digits);
        if (shape == DateShape::Slashed && layout_.dateOrder() == DateOrder::Unknown) {
          warnings_.push_back("column " + columns[c].name + " holds dates written with slashes" + where +
                              ": name their order with --date-format dmy or mdy; they are sent as written");
        } else if (rewritten) {
          std::string note = "column " + columns[c].name + " holds dates written ";
          if (shape == DateShape::Slashed) {
            note += layout_.dateOrder() == DateOrder::DayFirst ? "day/month/year" : "month/day/year";
          } else {
            note += "year-month-day";
          }
          notes_.push_back(note + where + ": they are sent as eight digits (" + std::string(digits, sizeof digits) + ")");
        } else if (shape == DateShape::Slashed && !saidOtherOrder_[c] &&
                   rewriteDate(cell, layout_.dateOrder() == DateOrder::DayFirst ? DateOrder::MonthFirst
                                                                             : DateOrder::DayFirst,
                               digits)) {
          // Read the other way round it is a date: the order named is likely the wrong one.
          const bool dayFirst = layout_.dateOrder() == DateOrder::DayFirst;
          warnings_.push_back("column " + columns[c].name + " holds dates that are not " +
                              (dayFirst ? "day/month/year" : "month/day/year") + where +
                              ": they are sent as written; are they " +
                              (dayFirst ? "month/day/year (--date-format mdy)?" : "day/month/year (--date-format dmy)?"));
          saidOtherOrder_[c] = true;
          continue;
        } else {
          continue;  // not a date after all (month 13): the plug-in names it
        }
        said[c] = true;
      }
    }
  }
}

}  // namespace marrowby::host
