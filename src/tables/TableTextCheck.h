#pragma once
// The rule every table text obeys, checked as the deciphered text streams past: UTF-8 without NUL
// bytes and without control characters other than tab, CR and LF. The zero bytes that complete
// the last 8-byte block are filler, not text: NUL bytes are allowed only where nothing but NUL
// bytes follows them to the end. A damaged block or a wrong key deciphers to bytes that break the
// rule almost at once.

#include <cstddef>
#include <optional>
#include <string>

namespace marrowby {

// The first place where a text breaks the rule.
struct TextProblem {
  enum class Kind { NulByte, ControlCharacter, NotUtf8 };
  Kind kind = Kind::NulByte;
  std::size_t row = 0;      // the line of the text that holds it, 1-based, a header line included
  std::size_t offset = 0;   // where it stands in the text, in bytes from its start
  // The byte (the first of a broken UTF-8 sequence), or the code point of a control character
  // beyond ASCII.
  unsigned code = 0;
};

// Damage this near the start is what another key gives: a wrong key deciphers every block to
// noise, and noise breaks the rule within a few bytes.
constexpr std::size_t kNoTextFromTheStart = 64;
inline bool fromTheStart(const TextProblem& problem) { return problem.offset < kNoTextFromTheStart; }

// "line 12 of its text holds a control character (byte 0x1F)", and the like.
std::string describeTextProblem(const TextProblem& problem);
// The rule in words, for messages that refuse a text.
extern const char* const kTableTextRule;

class TableTextCheck {
 public:
  // Takes the next piece of the text. Once a problem is found, the rest is not looked at.
  void feed(const unsigned char* data, std::size_t n);
  // The first problem found so far (a NUL byte counts once a later byte is not NUL).
  const std::optional<TextProblem>& problem() const { return problem_; }
  // The first problem of the whole text. REQUIRES: the whole text was fed; called once at its end.
  std::optional<TextProblem> finish();
  // Whether any byte other than the filler has been fed.
  bool sawText() const { return sawText_; }

 private:
  void fail(TextProblem::Kind kind, std::size_t row, std::size_t offset, unsigned code);

  std::optional<TextProblem> problem_;
  std::size_t row_ = 1;
  // A run of NUL bytes open since nulRow_: filler when the text ends in it, damage otherwise.
  bool inNuls_ = false;
  std::size_t nulRow_ = 0;
  std::size_t nulOffset_ = 0;
  std::size_t fed_ = 0;  // the bytes fed before the current piece
  // The UTF-8 sequence under way: continuation bytes still to come, the bounds of the next one, and
  // the lead byte (a C2 lead followed by 80-9F is a control character of the C1 range).
  unsigned pending_ = 0;
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
  unsigned char lead_ = 0;
  bool sawText_ = false;
};

}  // namespace marrowby
