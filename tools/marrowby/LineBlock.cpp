#include "LineBlock.h"

#include <cstring>

namespace marrowby::cli {

void LineBlock::append(const char* bytes, std::size_t count) {
  if (count == 0) return;
  if (bytes_.size() - size_ < count) bytes_.resize(size_ + count > 2 * bytes_.size() ? size_ + count : 2 * bytes_.size());
  std::memcpy(bytes_.data() + size_, bytes, count);
  size_ += count;
}

}  // namespace marrowby::cli
