#pragma once
// The closed list of data items the system knows by kind, built at library initialisation and
// read-only afterwards, so lookups are safe from any number of threads.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace marrowby {

enum class DataItemKind : int { None = 0, Scalar = 1, Array = 2 };

// A registered item's place in the catalogue (0 .. kItemCount - 1), then the working items'
// (kItemCount .. kKnownItemCount - 1, model/WorkingItems.def); kNoItem for any other name.
using ItemId = std::uint16_t;
inline constexpr ItemId kNoItem = 0xFFFF;
inline constexpr std::size_t kItemCount = 0
#define MARROWBY_DATA_ITEM(name, kind, attributes) +1
#include "model/DataItems.def"
#undef MARROWBY_DATA_ITEM
    ;
inline constexpr std::size_t kKnownItemCount = kItemCount
#define MARROWBY_WORKING_ITEM(name) +1
#include "model/WorkingItems.def"
#undef MARROWBY_WORKING_ITEM
    ;

// A data item's name with its id (kNoItem for a name the catalogue does not hold), resolved once
// so that a record finds the item's entry without reading the name again. Reads as the name.
struct ItemName {
  std::string_view name;
  ItemId id = kNoItem;
  constexpr operator std::string_view() const { return name; }
};

class DataItemRegistry {
 public:
  // The kind of a registered name (exact, case-sensitive); None for any other name, working
  // items included.
  static DataItemKind kindOf(std::string_view name);
  // The kind of an item; None for a working item. REQUIRES: id < kKnownItemCount.
  static DataItemKind kindOf(ItemId id) {
    return id < kItemCount ? kindOfRegistered(id) : DataItemKind::None;
  }
  // The id of a registered or working name, or kNoItem; the name of an id below kKnownItemCount.
  static ItemId idOf(std::string_view name);
  // name with its id; REQUIRES: name outlives the result.
  static ItemName resolve(std::string_view name) { return {name, idOf(name)}; }
  static std::string_view nameOf(ItemId id);
  // The name of a registered item in double quotes, as a JSON member name (the catalogue's names
  // hold nothing to escape). REQUIRES: id < kItemCount.
  static std::string_view quotedNameOf(ItemId id);
  // Number of registered names (87), working items not counted.
  static std::size_t size();

 private:
  static DataItemKind kindOfRegistered(ItemId id);
};

}  // namespace marrowby
