#include "host/input/CsvRowCells.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/input/CsvReader.h"
#include "host/input/SpanLines.h"

namespace marrowby::host {

void rowCells(const RecordBlock& block, const RowSpan& row, char delimiter,
              std::vector<std::string_view>& cells, std::vector<std::string>& quoted) {
  rowCells(block.bytes.data(), row, delimiter, cells, quoted);
}

const std::vector<std::string_view>& rowCells(const char* bytes, const RowSpan& row, char delimiter,
                                              std::vector<std::string_view>& cells,
                                              std::vector<std::string>& quoted) {
  const char* text = bytes + row.offset;
  cells.clear();
  if (row.quoted) {
    SpanLines lines(text, row.length, row.line);
    CsvReader csv(lines, delimiter);
    csv.next(quoted);
    cells.assign(quoted.begin(), quoted.end());
    return cells;
  }
  // Rows of many columns are mostly empty cells: their delimiters are found sixteen bytes a
  // step rather than one search each.
  std::size_t cellStart = 0;
  std::size_t at = 0;
  const std::size_t length = row.length;
#if defined(__SSE2__)
  const __m128i delimiters = _mm_set1_epi8(delimiter);
  for (; at + 16 <= length; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, delimiters)));
    while (bits != 0) {
      const std::size_t stop = at + static_cast<std::size_t>(__builtin_ctz(bits));
      cells.emplace_back(text + cellStart, stop - cellStart);
      cellStart = stop + 1;
      bits &= bits - 1;
    }
  }
#endif
  for (; at < length; ++at) {
    if (text[at] != delimiter) continue;
    cells.emplace_back(text + cellStart, at - cellStart);
    cellStart = at + 1;
  }
  cells.emplace_back(text + cellStart, length - cellStart);
  return cells;
}

}  // namespace marrowby::host
