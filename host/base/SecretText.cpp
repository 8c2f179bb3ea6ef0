#include "host/base/SecretText.h"

#include <string.h>

#include <algorithm>
#include <utility>

namespace marrowby::host {

namespace {
// More than any inline buffer of a string holds, so that the text always lives on the heap.
constexpr std::size_t kLeastCapacity = 64;
}  // namespace

SecretText::SecretText(const char* data, std::size_t size) {
  text_.reserve(std::max(size, kLeastCapacity));
  text_.assign(data, size);
}

SecretText::SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    wipe();
    text_ = std::move(other.text_);
    other.wipe();
  }
  return *this;
}

void SecretText::wipe() { wipeText(text_); }

void wipeText(std::string& text) {
  // Growing the text to its capacity never moves it, and makes every byte of its storage part of
  // the text, so that all of it may be overwritten.
  text.resize(text.capacity());
  wipeBytes(text.data(), text.size());
  text.clear();
}

void wipeBytes(void* data, std::size_t size) { explicit_bzero(data, size); }

}  // namespace marrowby::host
