#include "plugin/ResponseBuffer.h"

namespace marrowby {

void ResponseBuffer::finish() {
  if (length_ < capacity_) {
    buffer_[length_] = '\0';
    ++length_;
  } else if (capacity_ > 0) {
    buffer_[capacity_ - 1] = '\0';
  }
}

}  // namespace marrowby
