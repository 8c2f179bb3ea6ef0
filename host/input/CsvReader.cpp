#include "host/input/CsvReader.h"

#include "host/input/LineReader.h"

namespace marrowby::host {

namespace {

constexpr std::size_t npos = std::string::npos;

std::string countOfLines(std::uint64_t n) { return n == 1 ? "1 line" : std::to_string(n) + " lines"; }

std::string lineSpan(std::uint64_t first, std::uint64_t last) {
  return first == last ? "line " + std::to_string(first)
                       : "lines " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

std::size_t CsvReader::readQuoted(std::size_t position, std::string& field) {
  const std::uint64_t openedOn = lines_.lineNumber();
  std::size_t bytes = 0;
  for (;;) {
    const std::size_t quote = line_.find('"', position);
    if (quote != npos) {
      field.append(line_, position, quote - position);
      if (quote + 1 < line_.size() && line_[quote + 1] == '"') {
        field += '"';
        position = quote + 2;
        continue;
      }
      return quote + 1;
    }
    field.append(line_, position, npos);
    bytes += line_.size() - position;
    const std::uint64_t taken = lines_.lineNumber() - openedOn + 1;
    if (taken >= kMaxQuotedLines || bytes >= kMaxQuotedBytes) {
      problem_ = "a quoted field opened on line " + std::to_string(openedOn) + " is not closed within " +
                 (taken >= kMaxQuotedLines ? std::to_string(kMaxQuotedLines) + " lines"
                                           : std::to_string(kMaxQuotedBytes >> 20) + " MiB") +
                 "; the record (" + lineSpan(lineNumber_, lines_.lineNumber()) + ", " +
                 countOfLines(lines_.lineNumber() - lineNumber_ + 1) +
                 ") is not sent, and reading goes on after it";
      return npos;
    }
    const char* lineEnd = lines_.endedWithCarriageReturn() ? "\r\n" : "\n";
    if (!lines_.next(line_)) {
      problem_ = "a quoted field opened on line " + std::to_string(openedOn) +
                 " is never closed; the record (" + lineSpan(lineNumber_, openedOn + taken - 1) +
                 " at the end of the input, " + countOfLines(openedOn + taken - lineNumber_) +
                 ") is not sent";
      return npos;
    }
    if (lines_.tooLong()) {
      problem_ = "line " + std::to_string(lines_.lineNumber()) + ", inside the quoted field opened on line " +
                 std::to_string(openedOn) + ", is longer than " +
                 std::to_string(LineReader::kMaxLineLength >> 20) + " MiB";
      return npos;
    }
    field += lineEnd;
    bytes += 2;
    position = 0;
  }
}

bool CsvReader::next(std::vector<std::string>& fields) {
  problem_.clear();
  if (!lines_.next(line_)) return false;
  lineNumber_ = lines_.lineNumber();
  fields.clear();
  // Rows of a file have the same width: one allocation for the list instead of a doubling chain.
  fields.reserve(lastWidth_);
  if (lines_.tooLong()) {
    problem_ = "the line is longer than " + std::to_string(LineReader::kMaxLineLength >> 20) + " MiB";
    return true;
  }
  std::size_t position = 0;
  for (;;) {
    std::string& field = fields.emplace_back();
    if (position < line_.size() && line_[position] == '"') {
      position = readQuoted(position + 1, field);
      if (position == npos) {
        fields.clear();
        return true;
      }
    }
    // Unquoted text, or what follows a closing quote, runs to the next delimiter; quotes in it
    // are ordinary characters. Cells are short: a plain scan beats a library search here.
    const char* const text = line_.data();
    const std::size_t size = line_.size();
    std::size_t end = position;
    while (end < size && text[end] != delimiter_) ++end;
    if (field.empty()) {
      field.assign(text + position, end - position);
    } else {
      field.append(text + position, end - position);
    }
    if (end == size) break;
    position = end + 1;
  }
  lastWidth_ = fields.size();
  return true;
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number as a spreadsheet program reads one: an optional sign, digits with at most one
// point among or before them, and an optional exponent ("-1", "+2.5", "-.5", "1e-3").
bool isPlainNumber(const std::string& text) {
  std::size_t at = 0;
  const std::size_t n = text.size();
  if (at < n && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t digits = 0;
  while (at < n && isDigit(text[at])) ++at, ++digits;
  if (at < n && text[at] == '.') {
    ++at;
    while (at < n && isDigit(text[at])) ++at, ++digits;
  }
  if (digits == 0) return false;
  if (at < n && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < n && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t exponent = 0;
    while (at < n && isDigit(text[at])) ++at, ++exponent;
    if (exponent == 0) return false;
  }
  return at == n;
}

}  // namespace

bool looksLikeFormula(const std::string& field) {
  if (field.empty()) return false;
  const char first = field.front();
  if (first != '=' && first != '+' && first != '-' && first != '@' && first != '\t' && first != '\r') {
    return false;
  }
  return !isPlainNumber(field);
}

namespace {

// A formula behind any number of apostrophes: "'=x" too is guarded ("''=x"), so that reading a
// guarded cell back (one apostrophe off) always gives the cell as it was.
bool needsGuard(const std::string& field) {
  if (field.empty() || field.front() != '\'') return looksLikeFormula(field);
  const std::size_t quotes = field.find_first_not_of('\'');
  return quotes != std::string::npos && looksLikeFormula(field.substr(quotes));
}

}  // namespace

void unguardCsvField(std::string& field) {
  if (field.size() > 1 && field[0] == '\'' && needsGuard(field.substr(1))) field.erase(0, 1);
}

void appendCsvField(std::string& line, const std::string& field, char delimiter, CsvCells cells) {
  const bool guard = cells == CsvCells::Guarded && needsGuard(field);
  bool plain = true;
  for (const char c : field) {
    if (c == delimiter || c == '"' || c == '\n' || c == '\r') {
      plain = false;
      break;
    }
  }
  if (plain) {
    if (guard) line += '\'';
    line += field;
    return;
  }
  line += '"';
  if (guard) line += '\'';
  for (char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

}  // namespace marrowby::host
