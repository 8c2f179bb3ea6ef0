#pragma once
// Named sets of codes from the two list files. Lookups compare the full text byte for byte.

#include <boost/unordered_map.hpp>
#include <boost/unordered_set.hpp>
#include <cstdint>
#include <string>

namespace marrowby {

// A code list: code text to signed 32-bit value (-1 when the file gave none).
class CodeList {
 public:
  bool contains(const std::string& code) const { return codes_.find(code) != codes_.end(); }
  // REQUIRES: contains(code); otherwise -1.
  int32_t valueOf(const std::string& code) const {
    auto it = codes_.find(code);
    return it == codes_.end() ? -1 : it->second;
  }
  // One lookup for both questions: the value, or null when not contained.
  const int32_t* find(const std::string& code) const {
    auto it = codes_.find(code);
    return it == codes_.end() ? nullptr : &it->second;
  }
  void set(const std::string& code, int32_t value) { codes_[code] = value; }
  std::size_t size() const { return codes_.size(); }

 private:
  boost::unordered_map<std::string, int32_t> codes_;
};

// A validation list: the permitted codes of one field.
class ValidationList {
 public:
  bool contains(const std::string& code) const { return codes_.find(code) != codes_.end(); }
  void add(const std::string& code) { codes_.insert(code); }
  std::size_t size() const { return codes_.size(); }

 private:
  boost::unordered_set<std::string> codes_;
};

}  // namespace marrowby
