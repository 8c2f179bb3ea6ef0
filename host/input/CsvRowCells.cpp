#include "host/input/CsvRowCells.h"

#include <cstring>

#include "host/input/CsvReader.h"
#include "host/input/SpanLines.h"

namespace marrowby::host {

void rowCells(const RecordBlock& block, const RowSpan& row, char delimiter, std::vector<std::string>& cells) {
  const char* text = block.bytes.data() + row.offset;
  if (row.quoted) {
    SpanLines lines(text, row.length, row.line);
    CsvReader csv(lines, delimiter);
    csv.next(cells);
    return;
  }
  const char* const end = text + row.length;
  std::size_t count = 0;
  for (;;) {
    const char* stop = static_cast<const char*>(std::memchr(text, delimiter, static_cast<std::size_t>(end - text)));
    if (stop == nullptr) stop = end;
    if (count == cells.size()) cells.emplace_back();
    cells[count++].assign(text, stop);
    if (stop == end) break;
    text = stop + 1;
  }
  cells.resize(count);
}

}  // namespace marrowby::host
