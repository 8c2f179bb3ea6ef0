#pragma once
// A text kept once per process: every InternedText of the same bytes points at the same string.
// The trigger table holds an HRG and an error code per row but only a few thousand distinct ones,
// so a row stores two pointers instead of two strings. Read-only, it behaves like the
// std::string it names; the texts are never freed while the program (or the loaded plug-in)
// runs, so a reference to one stays valid until then.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "containers/TextIndex.h"

namespace marrowby {

class InternedText {
 public:
  InternedText() : text_(&emptyText()) {}
  // Finds or adds text in the process-wide pool; safe to call from any thread.
  InternedText(std::string_view text);  // NOLINT: a code text converts implicitly
  InternedText(const std::string& text) : InternedText(std::string_view(text)) {}
  InternedText(const char* text) : InternedText(std::string_view(text)) {}

  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }
  operator std::string_view() const { return *text_; }

  std::size_t size() const { return text_->size(); }
  std::size_t length() const { return text_->size(); }
  bool empty() const { return text_->empty(); }
  const char* data() const { return text_->data(); }
  const char* c_str() const { return text_->c_str(); }
  char operator[](std::size_t i) const { return (*text_)[i]; }
  std::string::const_iterator begin() const { return text_->begin(); }
  std::string::const_iterator end() const { return text_->end(); }
  std::string substr(std::size_t pos = 0, std::size_t n = std::string::npos) const {
    return text_->substr(pos, n);
  }
  int compare(std::string_view other) const { return std::string_view(*text_).compare(other); }
  int compare(std::size_t pos, std::size_t n, std::string_view other) const {
    return std::string_view(*text_).compare(pos, n, other);
  }

  // Equal texts are one pool entry, so equality is identity. The operators are found only for
  // an InternedText operand, so they never compete for comparisons of other texts; each other
  // text type has an exact match, so that no call is ambiguous.
  friend bool operator==(const InternedText& a, const InternedText& b) { return a.text_ == b.text_; }
  friend bool operator!=(const InternedText& a, const InternedText& b) { return a.text_ != b.text_; }
#define MARROWBY_INTERNED_TEXT_COMPARISONS(Other)                                               \
  friend bool operator==(const InternedText& a, Other b) { return same(a, b); }                \
  friend bool operator==(Other a, const InternedText& b) { return same(a, b); }                \
  friend bool operator!=(const InternedText& a, Other b) { return !same(a, b); }               \
  friend bool operator!=(Other a, const InternedText& b) { return !same(a, b); }
  MARROWBY_INTERNED_TEXT_COMPARISONS(std::string_view)
  MARROWBY_INTERNED_TEXT_COMPARISONS(const std::string&)
  MARROWBY_INTERNED_TEXT_COMPARISONS(const char*)
#undef MARROWBY_INTERNED_TEXT_COMPARISONS

  friend std::string operator+(const std::string& a, const InternedText& b) { return a + *b.text_; }
  friend std::string operator+(const char* a, const InternedText& b) { return a + *b.text_; }
  friend std::string operator+(const InternedText& a, const std::string& b) { return *a.text_ + b; }
  friend std::string operator+(const InternedText& a, const char* b) { return *a.text_ + b; }
  friend std::ostream& operator<<(std::ostream& out, const InternedText& text) {
    return out << *text.text_;
  }

 private:
  static bool same(std::string_view a, std::string_view b) { return a.compare(b) == 0; }
  static const std::string& emptyText();
  const std::string* text_;
};

// The texts one loader has met so far, so that a text met again is found without the pool's lock
// (a lock on every row also keeps the processor from overlapping the rows' memory accesses).
// One thread's: not safe to share.
class InternedTextCache {
 public:
  InternedText textFor(std::string_view text);
  // Asks memory for where a later textFor(text) looks first; changes nothing.
  void prefetch(std::string_view text) const { positions_.prefetch(text); }

 private:
  CodeIndex positions_;  // text -> position in texts_
  std::vector<InternedText> texts_;
};

}  // namespace marrowby
