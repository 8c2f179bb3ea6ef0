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
#include <utility>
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
  // Each takes a name, resolved to its item on every call, or an ItemName resolved once (the item
  // constants of model/ItemNames.h, or DataItemRegistry::resolve).
  const std::string* findValue(ItemName item) const { return values.find(item); }
  std::string* findValue(ItemName item) { return values.find(item); }
  std::string& ensureValue(ItemName item) { return values.ensure(item); }
  void setValue(ItemName item, std::string_view text) { values.set(item, text); }
  bool insertValue(ItemName item, std::string_view text);  // true when it wrote
  // The text of item, or fallback when absent; never creates.
  std::string_view valueOr(ItemName item, std::string_view fallback = {}) const {
    const std::string* found = findValue(item);
    return found ? std::string_view(*found) : fallback;
  }
  bool hasValue(ItemName item) const { return findValue(item) != nullptr; }

  const TextList* findArray(ItemName item) const { return arrays.find(item); }
  TextList* findArray(ItemName item) { return arrays.find(item); }
  TextList& ensureArray(ItemName item) { return arrays.ensure(item); }
  void setArray(ItemName item, TextList list) { arrays.ensure(item) = std::move(list); }
  void appendToArray(ItemName item, std::string_view text) { arrays.ensure(item).emplace_back(text); }
  bool hasArray(ItemName item) const { return findArray(item) != nullptr; }

  const std::string* findValue(std::string_view name) const { return findValue(resolve(name)); }
  std::string* findValue(std::string_view name) { return findValue(resolve(name)); }
  std::string& ensureValue(std::string_view name) { return ensureValue(resolve(name)); }
  void setValue(std::string_view name, std::string_view text) { setValue(resolve(name), text); }
  bool insertValue(std::string_view name, std::string_view text) {
    return insertValue(resolve(name), text);
  }
  std::string_view valueOr(std::string_view name, std::string_view fallback = {}) const {
    return valueOr(resolve(name), fallback);
  }
  bool hasValue(std::string_view name) const { return hasValue(resolve(name)); }

  const TextList* findArray(std::string_view name) const { return findArray(resolve(name)); }
  TextList* findArray(std::string_view name) { return findArray(resolve(name)); }
  TextList& ensureArray(std::string_view name) { return ensureArray(resolve(name)); }
  void setArray(std::string_view name, TextList list) { setArray(resolve(name), std::move(list)); }
  void appendToArray(std::string_view name, std::string_view text) {
    appendToArray(resolve(name), text);
  }
  bool hasArray(std::string_view name) const { return hasArray(resolve(name)); }

  // The list grows by half from room for four, not by doubling from one: an episode's errors are
  // mostly few, and a long spell of empty episodes holds a dozen each, which doubling would give
  // room for sixteen.
  void addError(GroupingError error) {
    if (errors.size() == errors.capacity()) errors.reserve(errors.size() < 4 ? 4 : errors.size() + errors.size() / 2);
    errors.push_back(std::move(error));
  }
  template <class Predicate>
  void removeErrorsIf(Predicate predicate);

 private:
  static ItemName resolve(std::string_view name) { return DataItemRegistry::resolve(name); }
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
