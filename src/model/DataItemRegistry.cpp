#include "model/DataItemRegistry.h"

#include <cstddef>
#include <string_view>

#include "model/ItemNames.h"

namespace marrowby {
namespace {

struct CatalogueRow {
  std::string_view name;
  DataItemKind kind;
};

constexpr CatalogueRow kCatalogue[] = {
#define MARROWBY_DATA_ITEM(name, kind, attributes) {item::name, DataItemKind::kind},
#include "model/DataItems.def"
#undef MARROWBY_DATA_ITEM
};

// An open-addressed table over the catalogue's static name texts, so a lookup never allocates and
// costs a few byte reads and usually one comparison: the names differ in length and in their
// first, middle and last bytes often enough that probe runs stay short.
class Table {
 public:
  Table() {
    for (const CatalogueRow& row : kCatalogue) add(row.name, row.kind);
  }

  DataItemKind find(std::string_view name) const {
    if (name.empty()) return DataItemKind::None;
    for (std::size_t slot = hash(name);; slot = (slot + 1) & kMask) {
      const Slot& s = slots_[slot];
      if (s.kind == DataItemKind::None) return DataItemKind::None;
      if (s.name == name) return s.kind;
    }
  }
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t kSlots = 512;  // a power of two, well above twice the names
  static constexpr std::size_t kMask = kSlots - 1;

  struct Slot {
    std::string_view name;
    DataItemKind kind = DataItemKind::None;
  };

  // REQUIRES: name is not empty.
  static std::size_t hash(std::string_view name) {
    const auto byte = [&](std::size_t i) {
      return static_cast<std::size_t>(static_cast<unsigned char>(name[i]));
    };
    const std::size_t n = name.size();
    return (n * 131 + byte(0) * 31 + byte(n / 2) * 7 + byte(n - 1)) & kMask;
  }

  void add(std::string_view name, DataItemKind kind) {
    std::size_t slot = hash(name);
    while (slots_[slot].kind != DataItemKind::None) {
      if (slots_[slot].name == name) return;
      slot = (slot + 1) & kMask;
    }
    slots_[slot] = {name, kind};
    ++size_;
  }

  Slot slots_[kSlots];
  std::size_t size_ = 0;
};

// Built during static initialisation of the library, before any export can run.
const Table& table() {
  static const Table instance;
  return instance;
}
const Table& kInitialised = table();

}  // namespace

DataItemKind DataItemRegistry::kindOf(std::string_view name) {
  return table().find(name);
}

std::size_t DataItemRegistry::size() { return table().size(); }

}  // namespace marrowby
