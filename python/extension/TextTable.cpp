#include "TextTable.h"

namespace marrowby::python {

TextColumn::TextColumn(std::string name, std::size_t rows) : name_(std::move(name)) {
  ends_.reserve(rows);
}

void TextColumn::padTo(std::size_t row) {
  while (ends_.size() < row) closeRow();
}

const TextColumn* TextTable::find(std::string_view name) const {
  for (const TextColumn& column : columns) {
    if (column.name() == name) return &column;
  }
  return nullptr;
}

}  // namespace marrowby::python
