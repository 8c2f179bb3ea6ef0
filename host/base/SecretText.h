#pragma once
// A secret text, such as the table key, in storage of its own that is wiped when its holder goes
// or is moved from: the bytes are never copied by the holder, so no stale copy of them is left in
// freed memory or in a string's inline buffer. Never printed.

#include <cstddef>
#include <string>
#include <string_view>

namespace marrowby::host {

class SecretText {
 public:
  SecretText() = default;
  // Copies size bytes from data: the caller wipes its own copy.
  SecretText(const char* data, std::size_t size);
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&& other) noexcept;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { wipe(); }

  // Valid until the holder is wiped, moved from or destroyed.
  const std::string& text() const { return text_; }
  const char* data() const { return text_.data(); }
  std::size_t size() const { return text_.size(); }
  // Zeros the bytes and empties the holder.
  void wipe();

 private:
  // Always on the heap (its capacity exceeds the inline buffer), so that a move hands the block
  // over instead of copying the bytes.
  std::string text_;
};

// Zeros every byte of text's storage (the block on the heap, or its inline buffer) and empties it.
void wipeText(std::string& text);
// Zeros size bytes at data, in a way the compiler may not leave out.
void wipeBytes(void* data, std::size_t size);

}  // namespace marrowby::host
