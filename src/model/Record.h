#pragma once
// Spell and episode records: texts keyed by data-item name, a success flag and an error list.
// A record lives for one request; nothing in it outlives the call.
//
// find*, valueOr and has* never create, and take a const record; ensureValue/ensureArray
// get-or-create (the created empty entry then counts as present and is written back as "" or []),
// so each deliberate creation shows where it is written; setValue overwrites; insertValue writes
// only when absent.
//
// The entries of a record may come from a memory resource given at construction (a request's
// arena): that resource must outlive the record. Copies of a record use the default heap.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory_resource>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/GroupingError.h"

namespace marrowby {

using TextList = std::vector<std::string>;

// Orders data-item names by length, then byte by byte (as unsigned bytes): most names differ in
// length, so a lookup rarely reads their bytes. Iteration follows this order, not the alphabet.
// Names of equal length are compared eight or four bytes at a time, read most significant byte
// first, which orders them exactly as the byte-by-byte comparison does.
struct NameOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return a.size() < b.size();
    const char* x = a.data();
    const char* y = b.data();
    std::size_t n = a.size();
    for (; n >= 8; n -= 8, x += 8, y += 8) {
      const std::uint64_t p = load<std::uint64_t>(x);
      const std::uint64_t q = load<std::uint64_t>(y);
      if (p != q) return p < q;
    }
    if (n >= 4) {
      const std::uint32_t p = load<std::uint32_t>(x);
      const std::uint32_t q = load<std::uint32_t>(y);
      if (p != q) return p < q;
      n -= 4, x += 4, y += 4;
    }
    for (; n > 0; --n, ++x, ++y) {
      if (*x != *y) return static_cast<unsigned char>(*x) < static_cast<unsigned char>(*y);
    }
    return false;
  }

 private:
  // The bytes at p as a number whose most significant byte is the first.
  template <class Word>
  static Word load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if constexpr (sizeof w == 8) w = __builtin_bswap64(w);
    else w = __builtin_bswap32(w);
#endif
    return w;
  }
};

using ValueMap = std::pmr::map<std::string, std::string, NameOrder>;
using ArrayMap = std::pmr::map<std::string, TextList, NameOrder>;

// Whether it, the lower bound of name in map, is the entry of name: the lower bound is not less
// than name, so it is name unless name is less than it (the map's own comparison, inlined).
template <class Map, class Iterator>
bool isEntryOf(const Map& map, Iterator it, std::string_view name) {
  return it != map.end() && !map.key_comp()(name, it->first);
}

// The gate of a trigger lookup: the array in which the trigger code stood and the code's 0-based
// position, which relative and next-code conditions read. Steps write it typed (rules/Gate.h)
// before a lookup; until a step has written a part, that part is read from the record's values,
// where a request may have sent "GateTriggerField" and "GateTriggerPos" as texts.
struct TriggerGate {
  bool fieldWritten = false;
  std::string_view field;  // REQUIRES: text that outlives the record (an item name)
  bool positionWritten = false;
  bool hasPosition = false;  // false: the step wrote no position (no gate)
  int64_t position = 0;
};

class Record {
 public:
  Record() = default;
  explicit Record(std::pmr::memory_resource* memory) : values(memory), arrays(memory) {}

  bool success = false;
  std::vector<GroupingError> errors;
  ValueMap values;
  ArrayMap arrays;
  TriggerGate gate;

  // Returned pointers and references stay valid until the entry is erased (map nodes never move).
  const std::string* findValue(std::string_view name) const;
  std::string* findValue(std::string_view name);
  std::string& ensureValue(std::string_view name);
  void setValue(std::string_view name, std::string_view text);
  bool insertValue(std::string_view name, std::string_view text);  // true when it wrote
  // The text under name, or "" when absent; never creates.
  std::string_view valueOr(std::string_view name, std::string_view fallback = {}) const;
  bool hasValue(std::string_view name) const { return findValue(name) != nullptr; }

  const TextList* findArray(std::string_view name) const;
  TextList* findArray(std::string_view name);
  TextList& ensureArray(std::string_view name);
  void setArray(std::string_view name, TextList list);
  void appendToArray(std::string_view name, std::string_view text);
  bool hasArray(std::string_view name) const { return findArray(name) != nullptr; }

  void addError(GroupingError error) { errors.push_back(std::move(error)); }
  template <class Predicate>
  void removeErrorsIf(Predicate predicate);
};

class Episode : public Record {
 public:
  using Record::Record;
};

class Spell : public Record {
 public:
  Spell() = default;
  // Its entries and those of episodes made with memory() come from memory.
  explicit Spell(std::pmr::memory_resource* memory) : Record(memory) {}
  Spell(const Spell&) = delete;
  Spell& operator=(const Spell&) = delete;

  // Record whose values are written as the spell output; the spell itself unless a mode
  // points it at one of its episodes.
  Record* spellOutputRecord = this;
  // Complete before a mode runs and never resized afterwards, so references into it stay valid.
  std::vector<Episode> episodes;
  // Parallel to the spell's "Procedure" list when a mode builds one: the episode of each element.
  std::vector<const Episode*> procedureEpisodes;

  // The resource the spell's entries come from, for its episodes.
  std::pmr::memory_resource* memory() const { return values.get_allocator().resource(); }
};

// Growing the episode list moves episodes rather than copying them onto the heap.
static_assert(std::is_nothrow_move_constructible_v<Episode>);

template <class Predicate>
void Record::removeErrorsIf(Predicate predicate) {
  std::vector<GroupingError> kept;
  kept.reserve(errors.size());
  for (auto& error : errors) {
    if (!predicate(error)) kept.push_back(std::move(error));
  }
  errors.swap(kept);
}

}  // namespace marrowby
