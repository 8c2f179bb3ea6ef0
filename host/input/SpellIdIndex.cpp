#include "host/input/SpellIdIndex.h"

#include <functional>

namespace marrowby::host {

namespace {

// Lookups asked of memory ahead of the one being made.
constexpr std::size_t kAhead = 8;

inline void prefetchLine(const void* p) { __builtin_prefetch(p); }

}  // namespace

std::uint64_t SpellIdIndex::hashOf(std::string_view id) {
  // The standard hash, mixed once more so that its low bits (the slot) depend on every byte.
  std::uint64_t h = std::hash<std::string_view>()(id);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h == 0 ? 1 : h;
}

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

std::uint64_t SpellIdIndex::find(std::uint64_t hash, std::uint64_t line) {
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

std::uint64_t SpellIdIndex::firstLineOrAdd(std::string_view id, std::uint64_t line) {
  // Filled up to three quarters: linear probing stays short, and the table small.
  if ((used_ + 1) * 4 > slots_.size() * 3) grow();
  return find(hashOf(id), line);
}

void SpellIdIndex::firstLinesOrAdd(Lookup* lookups, std::size_t count) {
  // Room for all of them first, so that the slots asked for ahead stay where they are.
  while ((used_ + count) * 4 > slots_.size() * 3) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = 0; i < count && i < kAhead; ++i) prefetchLine(&slots_[lookups[i].hash & mask]);
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) prefetchLine(&slots_[lookups[i + kAhead].hash & mask]);
    lookups[i].firstLine = find(lookups[i].hash, lookups[i].line);
  }
}

}  // namespace marrowby::host
