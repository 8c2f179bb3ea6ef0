#pragma once
// Names of data items, in one place so that a misspelt item is a compile error rather than a
// silent miss. Registered items first, made from the catalogue (model/DataItems.def) that also
// gives their kinds to DataItemRegistry, then the unregistered working items that several
// subsystems share. Mode-private working items live beside their mode.

#include <string_view>

#include "model/DataItemRegistry.h"

namespace marrowby::item {

// The catalogue's rows numbered in order: each registered item's id.
namespace id {
enum : ItemId {
#define MARROWBY_DATA_ITEM(name, kind, attributes) name,
#include "model/DataItems.def"
#undef MARROWBY_DATA_ITEM
};
}  // namespace id

// Registered, each with its id: one constant per row of the catalogue.
#define MARROWBY_DATA_ITEM(name, kind, attributes) inline constexpr ItemName name{#name, id::name};
#include "model/DataItems.def"
#undef MARROWBY_DATA_ITEM

// Unregistered gate values written before a trigger lookup and read by rule conditions.
inline constexpr std::string_view GateTriggerField{"GateTriggerField"};
inline constexpr std::string_view GateTriggerPos{"GateTriggerPos"};

}  // namespace marrowby::item
