#pragma once
// Names of data items, in one place so that a misspelt item is a compile error rather than a
// silent miss. Registered items first, made from the catalogue (model/DataItems.def) that also
// gives their kinds to DataItemRegistry, then the working items that several subsystems share.
// Mode-private working items live beside their mode, each made by workingItem from its row of
// model/WorkingItems.def.

#include <string_view>

#include "model/DataItemRegistry.h"

namespace marrowby::item {

// The catalogue's rows numbered in order: each registered item's id, then each working item's.
namespace id {
enum : ItemId {
#define MARROWBY_DATA_ITEM(name, kind, attributes) name,
#include "model/DataItems.def"
#undef MARROWBY_DATA_ITEM
#define MARROWBY_WORKING_ITEM(name) name,
#include "model/WorkingItems.def"
#undef MARROWBY_WORKING_ITEM
};
}  // namespace id

// The working item of an id (id::X for a row X of model/WorkingItems.def), with its name.
constexpr ItemName workingItem(ItemId workingId) {
  constexpr std::string_view kNames[] = {
#define MARROWBY_WORKING_ITEM(name) #name,
#include "model/WorkingItems.def"
#undef MARROWBY_WORKING_ITEM
  };
  return {kNames[workingId - kItemCount], workingId};
}

// Registered, each with its id: one constant per row of the catalogue.
#define MARROWBY_DATA_ITEM(name, kind, attributes) inline constexpr ItemName name{#name, id::name};
#include "model/DataItems.def"
#undef MARROWBY_DATA_ITEM

// Working gate values that a request may send and rule conditions read (rules/Gate.h).
inline constexpr ItemName GateTriggerField = workingItem(id::GateTriggerField);
inline constexpr ItemName GateTriggerPos = workingItem(id::GateTriggerPos);

}  // namespace marrowby::item
