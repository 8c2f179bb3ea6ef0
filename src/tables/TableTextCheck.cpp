#include "tables/TableTextCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace marrowby {

const char* const kTableTextRule =
    "table text is UTF-8 without NUL bytes or control characters other than tab, CR and LF";

std::string describeTextProblem(const TextProblem& problem) {
  char code[16];
  std::string text = "line " + std::to_string(problem.row) + " of its text holds ";
  switch (problem.kind) {
    case TextProblem::Kind::NulByte:
      return text + "a NUL byte";
    case TextProblem::Kind::ControlCharacter:
      if (problem.code < 0x80) {
        std::snprintf(code, sizeof code, "byte 0x%02X", problem.code);
      } else {
        std::snprintf(code, sizeof code, "U+%04X", problem.code);
      }
      return text + "a control character (" + code + ")";
    case TextProblem::Kind::NotUtf8:
      std::snprintf(code, sizeof code, "byte 0x%02X", problem.code);
      return text + "bytes that are not UTF-8 (" + code + ")";
  }
  return text;
}

void TableTextCheck::fail(TextProblem::Kind kind, std::size_t row, std::size_t offset, unsigned code) {
  problem_ = TextProblem{kind, row, offset, code};
}

void TableTextCheck::feed(const unsigned char* data, std::size_t n) {
  if (problem_) return;
  const unsigned char* at = data;
  const unsigned char* const end = data + n;
  const std::size_t base = fed_;
  fed_ += n;
  // The offset of the byte just taken.
  auto here = [&] { return base + static_cast<std::size_t>(at - data) - 1; };
  while (at < end) {
    const unsigned char c = *at++;
    if (inNuls_) {
      if (c == 0) continue;
      return fail(TextProblem::Kind::NulByte, nulRow_, nulOffset_, 0);
    }
    if (pending_ > 0) {
      if (c < low_ || c > high_) return fail(TextProblem::Kind::NotUtf8, row_, here(), lead_);
      if (lead_ == 0xC2 && c < 0xA0) return fail(TextProblem::Kind::ControlCharacter, row_, here(), c);
      --pending_;
      low_ = 0x80;
      high_ = 0xBF;
      continue;
    }
    if (c >= 0x20 && c < 0x7F) {
      sawText_ = true;
      // Printable ASCII is nearly all of a table: skip its runs eight bytes at a time while no byte
      // of the word is below 0x20 or from 0x7F up, without the branches below.
      constexpr std::uint64_t kOnes = 0x0101010101010101u;
      constexpr std::uint64_t kHighs = 0x8080808080808080u;
      while (end - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        const std::uint64_t below = (word - 0x20 * kOnes) & ~word & kHighs;
        const std::uint64_t above = (word | (word + kOnes)) & kHighs;
        if ((below | above) != 0) break;
        at += 8;
      }
      while (at < end && *at >= 0x20 && *at < 0x7F) ++at;
      continue;
    }
    if (c == '\n') {
      sawText_ = true;
      ++row_;
      continue;
    }
    if (c == 0) {
      inNuls_ = true;
      nulRow_ = row_;
      nulOffset_ = here();
      continue;
    }
    sawText_ = true;
    if (c == '\t' || c == '\r') continue;
    if (c < 0x80) return fail(TextProblem::Kind::ControlCharacter, row_, here(), c);
    // The well-formed lead bytes and the range of the byte after each.
    lead_ = c;
    if (c >= 0xC2 && c <= 0xDF) {
      pending_ = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      pending_ = 2;
      if (c == 0xE0) low_ = 0xA0;  // no overlong form
      if (c == 0xED) high_ = 0x9F;  // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
      pending_ = 3;
      if (c == 0xF0) low_ = 0x90;  // no overlong form
      if (c == 0xF4) high_ = 0x8F;  // nothing past U+10FFFF
    } else {
      return fail(TextProblem::Kind::NotUtf8, row_, here(), c);
    }
  }
}

std::optional<TextProblem> TableTextCheck::finish() {
  // A sequence cut by the end of the text (or by the filler) is no UTF-8.
  if (!problem_ && pending_ > 0) fail(TextProblem::Kind::NotUtf8, row_, fed_, lead_);
  return problem_;
}

}  // namespace marrowby
