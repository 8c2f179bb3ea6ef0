#pragma once
// Spell and episode records: texts and lists keyed by data item (model/ItemEntries.h), a success flag and an error list.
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
#include <memory_resource>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/GroupingError.h"
#include "model/ItemEntries.h"

namespace marrowby {

using TextList = std::vector<std::string>;

using ValueMap = ItemEntries<std::string>;
using ArrayMap = ItemEntries<TextList>;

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

  // Returned pointers and references stay valid until the entries are cleared (entries never move).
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
  std::pmr::memory_resource* memory() const { return values.resource(); }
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
