#pragma once
// A set that keeps its first few members in place and moves to a hashed set only when it grows
// past them, so the usual evaluation of a distinct-sum or nested-run condition never touches the
// heap while a long array cannot make it quadratic.

#include <array>
#include <boost/unordered_set.hpp>
#include <cstddef>
#include <memory>

namespace marrowby {

template <class T, std::size_t InlineCapacity = 24, class Hash = boost::hash<T>>
class SmallSet {
 public:
  bool contains(const T& value) const {
    if (overflow_) return overflow_->find(value) != overflow_->end();
    for (std::size_t i = 0; i < size_; ++i) {
      if (inline_[i] == value) return true;
    }
    return false;
  }

  // True when value was not yet a member.
  bool insert(const T& value) {
    if (overflow_) return overflow_->insert(value).second;
    if (contains(value)) return false;
    if (size_ < InlineCapacity) {
      inline_[size_++] = value;
      return true;
    }
    overflow_ = std::make_unique<boost::unordered_set<T, Hash>>(inline_.begin(), inline_.end());
    overflow_->insert(value);
    return true;
  }

  std::size_t size() const { return overflow_ ? overflow_->size() : size_; }

  void clear() {
    overflow_.reset();
    size_ = 0;
  }

 private:
  std::array<T, InlineCapacity> inline_{};
  std::size_t size_ = 0;
  std::unique_ptr<boost::unordered_set<T, Hash>> overflow_;
};

}  // namespace marrowby
