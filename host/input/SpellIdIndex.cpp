#include "host/input/SpellIdIndex.h"

#include <functional>

namespace marrowby::host {

namespace {

std::uint64_t hashOf(std::string_view id) {
  // The standard hash, mixed once more so that its low bits (the slot) depend on every byte.
  std::uint64_t h = std::hash<std::string_view>()(id);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h == 0 ? 1 : h;
}

}  // namespace

void SpellIdIndex::grow() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot());
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.hash == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].hash != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

std::uint64_t SpellIdIndex::firstLineOrAdd(std::string_view id, std::uint64_t line) {
  // Filled up to three quarters: linear probing stays short, and the table small.
  if ((used_ + 1) * 4 > slots_.size() * 3) grow();
  const std::uint64_t hash = hashOf(id);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].hash != 0) {
    if (slots_[i].hash == hash) return slots_[i].line;
    i = (i + 1) & mask;
  }
  slots_[i] = Slot{hash, line};
  ++used_;
  return 0;
}

}  // namespace marrowby::host
