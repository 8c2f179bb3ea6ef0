#pragma once
// Named sets of codes from the two list files. Lookups compare the full text byte for byte.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "containers/TextIndex.h"

namespace marrowby {

// A code list: code text to signed 32-bit value (-1 when the file gave none).
class CodeList {
 public:
  bool contains(std::string_view code) const { return codes_.find(code) != nullptr; }
  // REQUIRES: contains(code); otherwise -1.
  int32_t valueOf(std::string_view code) const {
    const int32_t* value = codes_.find(code);
    return value == nullptr ? -1 : *value;
  }
  // One lookup for both questions: the value, or null when not contained. Valid until the next
  // set().
  const int32_t* find(std::string_view code) const { return codes_.find(code); }
  void set(std::string_view code, int32_t value) { codes_.set(code, value); }
  std::size_t size() const { return codes_.size(); }

 private:
  CodeIndex codes_;
};

// A validation list: the permitted codes of one field.
class ValidationList {
 public:
  bool contains(std::string_view code) const { return codes_.find(code) != nullptr; }
  void add(std::string_view code) { codes_.set(code, 0); }
  std::size_t size() const { return codes_.size(); }

 private:
  CodeIndex codes_;
};

}  // namespace marrowby
