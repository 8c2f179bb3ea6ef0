#include "model/DataItemRegistry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "model/ItemNames.h"

namespace marrowby {
namespace {

struct CatalogueRow {
  std::string_view name;
  DataItemKind kind;
};

// The registered items, then the working items (kind None), each at its id.
constexpr CatalogueRow kCatalogue[] = {
#define MARROWBY_DATA_ITEM(name, kind, attributes) {item::name, DataItemKind::kind},
#include "model/DataItems.def"
#undef MARROWBY_DATA_ITEM
#define MARROWBY_WORKING_ITEM(name) {#name, DataItemKind::None},
#include "model/WorkingItems.def"
#undef MARROWBY_WORKING_ITEM
};
static_assert(std::size(kCatalogue) == kKnownItemCount);

constexpr std::string_view kQuotedNames[] = {
#define MARROWBY_DATA_ITEM(name, kind, attributes) "\"" #name "\"",
#include "model/DataItems.def"
#undef MARROWBY_DATA_ITEM
};

// An open-addressed table over the catalogue's names. A slot keeps its name's length and its first
// and last eight bytes as two words (a shorter name: its first and last four bytes, or its three
// or fewer bytes, which with the length fix every byte), so a probe compares two words and a length, and only a name longer than 16 bytes compares its middle bytes too. The hash
// is made from the same words, so a lookup reads the name once, never allocates, and misses
// (names that are not registered) end at an empty slot after a short run.
class Table {
 public:
  struct Slot {
    std::string_view name;
    DataItemKind kind = DataItemKind::None;
    ItemId id = kNoItem;
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
  };

  Table() {
    for (std::size_t i = 0; i < std::size(kCatalogue); ++i) add(kCatalogue[i].name, i);
  }

  // The slot of name, or an empty slot (id kNoItem, kind None) when name is not known.
  const Slot& find(std::string_view name) const {
    const Words w = words(name);
    for (std::size_t slot = w.hash & kMask;; slot = (slot + 1) & kMask) {
      const Slot& s = slots_[slot];
      if (s.id == kNoItem) return s;
      if (s.head == w.head && s.tail == w.tail && s.name.size() == name.size() &&
          (name.size() <= 16 || std::memcmp(s.name.data() + 8, name.data() + 8,
                                            name.size() - 16) == 0)) {
        return s;
      }
    }
  }
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t kSlots = 512;  // a power of two, well above twice the names
  static constexpr std::size_t kMask = kSlots - 1;

  struct Words {
    std::uint64_t head, tail;
    std::size_t hash;
  };

  static Words words(std::string_view name) {
    const std::size_t n = name.size();
    const char* p = name.data();
    std::uint64_t head = 0, tail = 0;
    if (n >= 8) {
      std::memcpy(&head, p, 8);
      std::memcpy(&tail, p + n - 8, 8);
    } else if (n >= 4) {  // two loads of four that overlap when n < 8; with n they fix the bytes
      std::uint32_t first, last;
      std::memcpy(&first, p, 4);
      std::memcpy(&last, p + n - 4, 4);
      head = first | static_cast<std::uint64_t>(last) << 32;
    } else if (n > 0) {
      const auto byte = [&](std::size_t i) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]));
      };
      head = byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
    }
    std::uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ n) * 0xFF51AFD7ED558CCDull;
    return {head, tail, static_cast<std::size_t>(h >> 40)};
  }

  void add(std::string_view name, std::size_t id) {
    const Words w = words(name);
    std::size_t slot = w.hash & kMask;
    while (slots_[slot].id != kNoItem) {
      if (slots_[slot].name == name) return;
      slot = (slot + 1) & kMask;
    }
    slots_[slot] = {name, kCatalogue[id].kind, static_cast<ItemId>(id), w.head, w.tail};
    if (id < kItemCount) ++size_;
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
  return table().find(name).kind;
}

DataItemKind DataItemRegistry::kindOfRegistered(ItemId id) { return kCatalogue[id].kind; }

ItemId DataItemRegistry::idOf(std::string_view name) { return table().find(name).id; }

std::string_view DataItemRegistry::nameOf(ItemId id) { return kCatalogue[id].name; }

std::string_view DataItemRegistry::quotedNameOf(ItemId id) { return kQuotedNames[id]; }

std::size_t DataItemRegistry::size() { return table().size(); }

}  // namespace marrowby
