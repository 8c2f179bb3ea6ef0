#pragma once
// A frame's columns as texts, one cell per row, as the CSV reader would hand them over: an empty
// cell is an absent item. Built while the interpreter lock is held, then only read by the
// grouping threads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace marrowby::python {

class TextColumn {
 public:
  TextColumn(std::string name, std::size_t rows);

  const std::string& name() const { return name_; }
  std::size_t rows() const { return ends_.size(); }
  // REQUIRES: row < rows(). Valid while the column lives.
  std::string_view cell(std::size_t row) const {
    const std::uint64_t begin = row == 0 ? 0 : ends_[row - 1];
    return std::string_view(text_.data() + begin, ends_[row] - begin);
  }

  // Cells are filled in row order, each exactly once: set (or append to) the current row's
  // text, then close it.
  void append(std::string_view text) { text_.append(text); }
  void closeRow() { ends_.push_back(text_.size()); }
  // Opens an empty cell for every row before row, so that a column made part way through the
  // rows (the fifth element of a list first met on row 90) keeps its rows aligned.
  void padTo(std::size_t row);

 private:
  std::string name_;
  std::vector<std::uint64_t> ends_;  // one past each row's last byte in text_
  std::string text_;
};

struct TextTable {
  std::size_t rows = 0;
  std::vector<TextColumn> columns;  // in the frame's order, numbered list columns in place

  // The column of that name, or null.
  const TextColumn* find(std::string_view name) const;
};

}  // namespace marrowby::python
