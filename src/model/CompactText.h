#pragma once
// A text of any bytes (NULs included) in 16 bytes: up to 15 bytes stand inside it, a longer text on
// the heap. For the texts that a record holds many of and that are mostly short (the field and the
// value of each grouping error), where a std::string takes twice the room.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace marrowby {

class CompactText {
 public:
  CompactText() noexcept { setInline(0); }
  CompactText(std::string_view text) { assign(text); }  // NOLINT: converts as a text does
  CompactText(const char* text) : CompactText(std::string_view(text)) {}  // NOLINT
  CompactText(const CompactText& other) { assign(other.view()); }
  CompactText(CompactText&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.setInline(0);
  }
  CompactText& operator=(const CompactText& other) {
    if (this != &other) {
      CompactText copy(other);
      swap(copy);
    }
    return *this;
  }
  CompactText& operator=(CompactText&& other) noexcept {
    if (this != &other) {
      release();
      std::memcpy(bytes_, other.bytes_, sizeof bytes_);
      other.setInline(0);
    }
    return *this;
  }
  ~CompactText() { release(); }

  std::string_view view() const {
    if (onHeap()) return {heapData(), heapSize()};
    return {bytes_, kInline - static_cast<std::size_t>(static_cast<unsigned char>(bytes_[kTag]))};
  }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  const char* data() const { return view().data(); }
  std::size_t size() const { return view().size(); }
  bool empty() const { return size() == 0; }

  friend bool operator==(const CompactText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(std::string_view a, const CompactText& b) { return a == b.view(); }
  friend bool operator==(const CompactText& a, const CompactText& b) { return a.view() == b.view(); }
  friend bool operator==(const CompactText& a, const char* b) { return a.view() == b; }
  friend bool operator!=(const CompactText& a, std::string_view b) { return !(a == b); }
  friend bool operator!=(const CompactText& a, const char* b) { return !(a == b); }
  friend std::string operator+(const CompactText& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const std::string& a, const CompactText& b) { return a + b.str(); }
  friend std::ostream& operator<<(std::ostream& out, const CompactText& text) { return out << text.view(); }

 private:
  static constexpr std::size_t kInline = 15;
  static constexpr std::size_t kTag = 15;          // the last byte: kInline - length, or kHeap
  static constexpr unsigned char kHeap = 0xFF;

  bool onHeap() const { return static_cast<unsigned char>(bytes_[kTag]) == kHeap; }
  void setInline(std::size_t length) { bytes_[kTag] = static_cast<char>(kInline - length); }
  const char* heapData() const {
    const char* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  std::size_t heapSize() const {
    std::uint32_t n;
    std::memcpy(&n, bytes_ + sizeof(char*), sizeof n);
    return n;
  }
  void assign(std::string_view text) {
    if (text.size() <= kInline) {
      if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
      setInline(text.size());
      return;
    }
    // Longer than fits a 32-bit length: cut there (no text of a request comes near it).
    const std::uint32_t n = text.size() > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(text.size());
    char* p = new char[n];
    std::memcpy(p, text.data(), n);
    std::memcpy(bytes_, &p, sizeof p);
    std::memcpy(bytes_ + sizeof p, &n, sizeof n);
    bytes_[kTag] = static_cast<char>(kHeap);
  }
  void release() {
    if (onHeap()) delete[] heapData();
  }
  void swap(CompactText& other) noexcept {
    char t[sizeof bytes_];
    std::memcpy(t, bytes_, sizeof t);
    std::memcpy(bytes_, other.bytes_, sizeof t);
    std::memcpy(other.bytes_, t, sizeof t);
  }

  static_assert(sizeof(char*) + sizeof(std::uint32_t) <= kTag, "the heap form leaves the tag byte alone");
  char bytes_[16];
};

}  // namespace marrowby
