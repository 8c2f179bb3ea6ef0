#pragma once
// An open-addressed index from code texts to small values, the container behind code lists,
// validation lists and the trigger table's code maps. Lookups compare the full text byte for byte.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "containers/Prefetch.h"
#include "containers/TextHash.h"

namespace marrowby {

// Code texts to values in one open-addressed table of slots (16 bytes for a 32-bit value), kept
// at most half full so that a miss (the usual answer while rules are evaluated) ends after a probe
// or two. A text of up to 8 bytes lives in its slot; longer ones in one shared buffer.
template <class Value>
class TextIndex {
 public:
  // The value of code, or null when absent. Valid until the next set().
  const Value* find(std::string_view code) const {
    if (size_ == 0) return nullptr;
    const std::size_t n = code.size();
    const bool packed = n <= kPackedSize;
    const uint64_t key = packed ? packShortText(code.data(), n) : 0;
    const uint64_t hash = packed ? hashPackedText(key, n) : hashText(code);
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.size == kFree) return nullptr;
      if (slot.size == n && (packed ? slot.key == key : longText(slot) == code)) return &slot.value;
    }
  }
  // Asks memory for the slot where a lookup of code starts, so that a later find() need not wait
  // for it. Changes nothing.
  void prefetch(std::string_view code) const {
    if (size_ == 0) return;
    const std::size_t n = code.size();
    const uint64_t hash =
        n <= kPackedSize ? hashPackedText(packShortText(code.data(), n), n) : hashText(code);
    const Slot* slot = &slots_[hash & mask_];
    prefetchLine(slot);
    // A slot whose size does not divide a cache line (24 bytes for a pointer value) may end in
    // the next line, where its value lies.
    if constexpr (kLineBytes % sizeof(Slot) != 0) {
      prefetchLine(reinterpret_cast<const char*>(slot) + sizeof(Slot) - 1);
    }
  }
  // Adds code with value, or replaces the value when code is present.
  void set(std::string_view code, Value value);
  std::size_t size() const { return size_; }
  // Calls f(code, value) for every code, in no particular order. The view is valid during the call.
  template <class F>
  void forEach(F f) const {
    for (const Slot& slot : slots_) {
      if (slot.size == kFree) continue;
      if (slot.size > kPackedSize) {
        f(longText(slot), slot.value);
        continue;
      }
      char bytes[kPackedSize];
      unpackShortText(slot.key, slot.size, bytes);
      f(std::string_view(bytes, slot.size), slot.value);
    }
  }
  // Room for n codes without growing again.
  void reserve(std::size_t n);

 private:
  static constexpr std::size_t kPackedSize = 8;
  static constexpr std::size_t kLineBytes = 64;
  static constexpr uint32_t kFree = UINT32_MAX;
  struct Slot {
    uint64_t key = 0;  // the packed text, or the offset of a longer text in longTexts_
    uint32_t size = kFree;
    Value value{};
  };

  std::string_view longText(const Slot& slot) const {
    return std::string_view(longTexts_).substr(slot.key, slot.size);
  }
  // Moves the codes into a table of slotCount slots. REQUIRES: slotCount is a power of two
  // above 2 * size().
  void rehash(std::size_t slotCount);

  std::vector<Slot> slots_;
  std::string longTexts_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};

template <class Value>
void TextIndex<Value>::set(std::string_view code, Value value) {
  if (Value* present = const_cast<Value*>(find(code))) {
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

template <class Value>
void TextIndex<Value>::reserve(std::size_t n) {
  if (n == 0) return;
  std::size_t slotCount = slots_.empty() ? 8 : slots_.size();
  while (n * 2 > slotCount) slotCount *= 2;
  if (slotCount != slots_.size()) rehash(slotCount);
}

template <class Value>
void TextIndex<Value>::rehash(std::size_t slotCount) {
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

// Code texts to signed 32-bit values: the index of the code lists, the validation lists and the
// text pool. Its members are made once, in TextIndex.cpp.
using CodeIndex = TextIndex<int32_t>;
extern template class TextIndex<int32_t>;

}  // namespace marrowby
