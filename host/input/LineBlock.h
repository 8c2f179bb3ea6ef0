#pragma once
// Whole lines handed from the line reader to a worker in one piece. The storage moves between the
// reader and the blocks (it is swapped, never copied), so it is larger than the lines it holds:
// only the first size() bytes are lines.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace marrowby::host {

class LineBlock {
 public:
  char* data() { return bytes_.data(); }
  const char* data() const { return bytes_.data(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  // Appends bytes after the lines held, growing the storage when it has no room.
  void append(const char* bytes, std::size_t count) {
    if (count == 0) return;
    if (bytes_.size() - size_ < count) bytes_.resize(std::max(size_ + count, 2 * bytes_.size()));
    std::memcpy(bytes_.data() + size_, bytes, count);
    size_ += count;
  }
  void push_back(char c) { append(&c, 1); }
  char back() const { return bytes_[size_ - 1]; }
  void swap(LineBlock& other) {
    bytes_.swap(other.bytes_);
    std::swap(size_, other.size_);
  }

  // The storage, for the reader that fills it: size() bytes of it are lines.
  std::vector<char>& storage() { return bytes_; }
  void setSize(std::size_t size) { size_ = size; }

 private:
  std::vector<char> bytes_;
  std::size_t size_ = 0;
};

}  // namespace marrowby::host
