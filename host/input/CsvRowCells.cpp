#include "host/input/CsvRowCells.h"

#include <cstring>

#include "host/input/CsvReader.h"
#include "host/input/SpanLines.h"

namespace marrowby::host {

void rowCells(const RecordBlock& block, const RowSpan& row, char delimiter,
              std::vector<std::string_view>& cells, std::vector<std::string>& quoted) {
  const char* text = block.bytes.data() + row.offset;
  cells.clear();
  if (row.quoted) {
    SpanLines lines(text, row.length, row.line);
    CsvReader csv(lines, delimiter);
    csv.next(quoted);
    cells.assign(quoted.begin(), quoted.end());
    return;
  }
  const char* const end = text + row.length;
  for (;;) {
    const char* stop = static_cast<const char*>(std::memchr(text, delimiter, static_cast<std::size_t>(end - text)));
    if (stop == nullptr) stop = end;
    cells.emplace_back(text, static_cast<std::size_t>(stop - text));
    if (stop == end) break;
    text = stop + 1;
  }
}

}  // namespace marrowby::host
