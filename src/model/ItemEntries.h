#pragma once
// A record's entries of one kind (texts or lists), keyed by data item. A registered or working item
// is found through its catalogue id: one probe of the registry's name table (none when the id is
// known beforehand), then a byte of this table's slots, with no tree to walk and no name stored.
// Any other name (a request's own members, extra items) is kept by name in an ordered map beside
// them.
//
// Entries come from the memory resource given at construction (a request's arena), which must
// outlive the table; copies use the default heap. An entry's address never changes until the table
// is cleared, so references handed out stay valid while entries are added. Iteration gives the
// items with an id in the order they were first written, then the other names in name order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory_resource>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/DataItemRegistry.h"

namespace marrowby {

// Orders data-item names by length, then byte by byte (as unsigned bytes): most names differ in
// length, so a lookup rarely reads their bytes. Names of equal length are compared eight or four
// bytes at a time, read most significant byte first, which orders them exactly as the
// byte-by-byte comparison does.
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

template <class T>
class ItemEntries {
  struct Node {
    ItemId id;
    T value;
  };
  using Others = std::pmr::map<std::string, T, NameOrder>;

 public:
  // What iteration gives: the item's name and its entry.
  using value_type = std::pair<std::string_view, const T&>;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ItemEntries::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    value_type operator*() const {
      if (node_ != owner_->count_) {
        const Node& node = owner_->nodeAt(node_);
        return {DataItemRegistry::nameOf(node.id), node.value};
      }
      return {other_->first, other_->second};
    }
    const_iterator& operator++() {
      if (node_ != owner_->count_) ++node_;
      else ++other_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& o) const {
      return node_ == o.node_ && other_ == o.other_;
    }
    bool operator!=(const const_iterator& o) const { return !(*this == o); }

   private:
    friend class ItemEntries;
    const_iterator(const ItemEntries* owner, std::size_t node, typename Others::const_iterator other)
        : owner_(owner), node_(node), other_(other) {}
    const ItemEntries* owner_;
    std::size_t node_;  // position of the next entry with an id; owner_->count_ once past them
    typename Others::const_iterator other_;
  };
  using iterator = const_iterator;

  ItemEntries() : ItemEntries(std::pmr::get_default_resource()) {}
  explicit ItemEntries(std::pmr::memory_resource* memory) : memory_(memory) {}
  ItemEntries(std::initializer_list<std::pair<std::string_view, T>> entries) : ItemEntries() {
    for (const auto& [name, value] : entries) ensure(name) = value;
  }
  ItemEntries(const ItemEntries& o) : ItemEntries() { copyFrom(o); }
  ItemEntries(ItemEntries&& o) noexcept
      : slots_(o.slots_), blocks_(o.blocks_), count_(o.count_), memory_(o.memory_), others_(o.others_) {
    o.forgetNodes();
    o.others_ = nullptr;
  }
  ItemEntries& operator=(const ItemEntries& o) {
    if (this != &o) {
      clear();
      copyFrom(o);
    }
    return *this;
  }
  ItemEntries& operator=(ItemEntries&& o) {
    if (this == &o) return *this;
    if (resource() != o.resource()) return *this = static_cast<const ItemEntries&>(o);
    clear();
    slots_ = o.slots_;
    blocks_ = o.blocks_;
    count_ = o.count_;
    std::swap(others_, o.others_);
    o.forgetNodes();
    return *this;
  }
  ~ItemEntries() {
    destroyNodes();
    dropOthers();
  }

  std::pmr::memory_resource* resource() const { return memory_; }

  const T* find(std::string_view name) const { return find(DataItemRegistry::resolve(name)); }
  T* find(std::string_view name) { return find(DataItemRegistry::resolve(name)); }
  const T* find(ItemName item) const {
    if (item.id != kNoItem) return find(item.id);
    if (others_ == nullptr) return nullptr;
    auto it = others_->find(item.name);
    return it == others_->end() ? nullptr : &it->second;
  }
  T* find(ItemName item) { return const_cast<T*>(static_cast<const ItemEntries&>(*this).find(item)); }
  const T* find(ItemId id) const {
    const std::uint8_t slot = slots_[id];
    return slot == 0 ? nullptr : &nodeAt(slot - 1u).value;
  }

  // The entry of name, made empty when absent; created tells which.
  T& ensure(std::string_view name, bool* created = nullptr) {
    return ensure(DataItemRegistry::resolve(name), created);
  }
  T& ensure(ItemName item, bool* created = nullptr) {
    const ItemId id = item.id;
    const std::string_view name = item.name;
    if (id != kNoItem) {
      const std::uint8_t slot = slots_[id];
      if (created) *created = slot == 0;
      return slot == 0 ? add(id) : nodeAt(slot - 1u).value;
    }
    Others& others = othersMade();
    auto it = others.lower_bound(name);
    const bool absent = it == others.end() || others.key_comp()(name, it->first);
    if (created) *created = absent;
    if (!absent) return it->second;
    return others.emplace_hint(it, std::string(name), T())->second;
  }
  // The entry of item set to value: made from it when absent (a text is then copied once, not
  // made empty and assigned), else assigned.
  template <class V>
  T& set(ItemName item, V&& value) {
    if (item.id != kNoItem && slots_[item.id] == 0) return add(item.id, std::forward<V>(value));
    T& entry = ensure(item);
    entry = std::forward<V>(value);
    return entry;
  }
  // Makes the entry of item from value when absent; true when it did.
  template <class V>
  bool insert(ItemName item, V&& value) {
    if (item.id != kNoItem) {
      if (slots_[item.id] != 0) return false;
      add(item.id, std::forward<V>(value));
      return true;
    }
    bool created = false;
    T& entry = ensure(item, &created);
    if (created) entry = std::forward<V>(value);
    return created;
  }
  T& operator[](std::string_view name) { return ensure(name); }
  T& operator[](ItemName item) { return ensure(item); }
  const T& at(std::string_view name) const {
    const T* found = find(name);
    if (!found) throw std::out_of_range("no entry " + std::string(name));
    return *found;
  }

  bool empty() const { return count_ == 0 && othersHeld().empty(); }
  std::size_t size() const { return count_ + othersHeld().size(); }
  void clear() {
    destroyNodes();
    forgetNodes();
    if (others_ != nullptr) others_->clear();
  }

  const_iterator begin() const { return {this, 0, othersHeld().begin()}; }
  const_iterator end() const { return {this, count_, othersHeld().end()}; }

  // The same names with equal entries, in any order.
  friend bool operator==(const ItemEntries& a, const ItemEntries& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [name, value] : a) {
      const T* other = b.find(name);
      if (!other || !(*other == value)) return false;
    }
    return true;
  }
  friend bool operator!=(const ItemEntries& a, const ItemEntries& b) { return !(a == b); }

 private:
  static_assert(kKnownItemCount < 255, "a slot holds a 1-based position in a byte");

  // Entries are placed in blocks of eight, each taken whole from the resource (a request's arena,
  // where taking one costs next to nothing), so a record asks its resource once per eight entries
  // rather than once per entry, and holds room for seven more at most: an episode with nothing in
  // it holds some twenty entries, and blocks that grew by doubling gave it room for twenty-eight
  // or thirty-six. The n-th entry (0-based, in the order first written) is in block n / 8.
  static constexpr std::size_t kBlockSize = 8;
  static constexpr std::size_t kBlocks = (kKnownItemCount + kBlockSize - 1) / kBlockSize;

  // The block of entry n and its place there.
  static std::size_t blockOf(std::size_t n) { return n / kBlockSize; }
  static std::size_t placeIn(std::size_t n, std::size_t block) { return n - block * kBlockSize; }
  static std::size_t blockBytes(std::size_t) { return kBlockSize * sizeof(Node); }

  // REQUIRES: n < count_.
  const Node& nodeAt(std::size_t n) const {
    const std::size_t block = blockOf(n);
    return blocks_[block][placeIn(n, block)];
  }
  Node& nodeAt(std::size_t n) { return const_cast<Node&>(static_cast<const ItemEntries&>(*this).nodeAt(n)); }

  // Makes the entry of id from args. REQUIRES: id < kKnownItemCount and id has no entry.
  template <class... Args>
  T& add(ItemId id, Args&&... args) {
    const std::size_t n = count_;
    const std::size_t block = blockOf(n);
    if (blocks_[block] == nullptr) {
      blocks_[block] = static_cast<Node*>(resource()->allocate(blockBytes(block), alignof(Node)));
    }
    Node* node = new (blocks_[block] + placeIn(n, block)) Node{id, T(std::forward<Args>(args)...)};
    ++count_;
    slots_[id] = static_cast<std::uint8_t>(count_);
    return node->value;
  }

  void copyFrom(const ItemEntries& o) {
    for (const auto& [name, value] : o) ensure(name) = value;
  }
  // The other names: the map once made, else one that stays empty.
  const Others& othersHeld() const {
    static const Others kNone;
    return others_ != nullptr ? *others_ : kNone;
  }
  Others& othersMade() {
    if (others_ == nullptr) {
      void* room = memory_->allocate(sizeof(Others), alignof(Others));
      others_ = new (room) Others(memory_);
    }
    return *others_;
  }
  void dropOthers() {
    if (others_ == nullptr) return;
    others_->~Others();
    memory_->deallocate(others_, sizeof(Others), alignof(Others));
    others_ = nullptr;
  }

  // Walks the blocks in order, so no entry's block is worked out from its position.
  void destroyNodes() {
    std::size_t left = count_;
    for (std::size_t block = 0; block < kBlocks && blocks_[block] != nullptr; ++block) {
      const std::size_t held = kBlockSize;
      Node* nodes = blocks_[block];
      for (std::size_t i = 0, n = left < held ? left : held; i < n; ++i) nodes[i].~Node();
      left -= left < held ? left : held;
      resource()->deallocate(nodes, blockBytes(block), alignof(Node));
    }
  }
  // Drops every entry with an id without destroying it (destroyed, or moved to another table).
  void forgetNodes() {
    slots_.fill(0);
    blocks_.fill(nullptr);
    count_ = 0;
  }

  std::array<std::uint8_t, kKnownItemCount> slots_{};  // 1-based position of each item's entry; 0 when absent
  std::array<Node*, kBlocks> blocks_{};                // null until an entry is placed in it
  std::size_t count_ = 0;                              // entries with an id
  std::pmr::memory_resource* memory_;
  // Made on the first name without an id (rare: most records never hold one), so that a record
  // holds a pointer rather than an empty map.
  Others* others_ = nullptr;
};

}  // namespace marrowby
