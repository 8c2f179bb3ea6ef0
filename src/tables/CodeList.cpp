#include "tables/CodeList.h"

#include <stdexcept>
#include <utility>

namespace marrowby {

void CodeIndex::set(std::string_view code, int32_t value) {
  if (int32_t* present = const_cast<int32_t*>(find(code))) {
    *present = value;
    return;
  }
  const std::size_t n = code.size();
  if (n >= kFree) throw std::length_error("code text too long");
  if ((size_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 8 : slots_.size() * 2);

  Slot slot;
  slot.size = static_cast<uint32_t>(n);
  slot.value = value;
  uint64_t hash;
  if (n <= kPackedSize) {
    slot.key = packShortText(code.data(), n);
    hash = hashPackedText(slot.key, n);
  } else {
    slot.key = longTexts_.size();
    longTexts_.append(code);
    hash = hashText(code);
  }
  std::size_t i = hash & mask_;
  while (slots_[i].size != kFree) i = (i + 1) & mask_;
  slots_[i] = slot;
  ++size_;
}

void CodeIndex::reserve(std::size_t n) {
  if (n == 0) return;
  std::size_t slotCount = slots_.empty() ? 8 : slots_.size();
  while (n * 2 > slotCount) slotCount *= 2;
  if (slotCount != slots_.size()) rehash(slotCount);
}

void CodeIndex::rehash(std::size_t slotCount) {
  std::vector<Slot> old(slotCount);
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.size == kFree) continue;
    const uint64_t hash =
        slot.size <= kPackedSize ? hashPackedText(slot.key, slot.size) : hashText(longText(slot));
    std::size_t i = hash & mask_;
    while (slots_[i].size != kFree) i = (i + 1) & mask_;
    slots_[i] = slot;
  }
}

}  // namespace marrowby
