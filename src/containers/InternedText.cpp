#include "containers/InternedText.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "containers/TextIndex.h"

namespace marrowby {

namespace {

// A deque never moves its strings, so a text keeps its address once added. Destroyed with the
// program or when the plug-in is unloaded, so unloading frees it; an object that names a text
// and is destroyed later only drops the pointer.
struct Pool {
  std::mutex mutex;
  CodeIndex positions;  // text -> position in texts
  std::deque<std::string> texts;
};

Pool& pool() {
  static Pool instance;
  return instance;
}

const std::string* intern(std::string_view text) {
  Pool& p = pool();
  const std::lock_guard<std::mutex> lock(p.mutex);
  if (const int32_t* position = p.positions.find(text)) {
    return &p.texts[static_cast<std::size_t>(*position)];
  }
  if (p.texts.size() >= static_cast<std::size_t>(INT32_MAX)) {
    throw std::length_error("too many distinct texts");
  }
  p.positions.set(text, static_cast<int32_t>(p.texts.size()));
  return &p.texts.emplace_back(text);
}

}  // namespace

const std::string& InternedText::emptyText() {
  static const std::string* const empty = intern({});
  return *empty;
}

InternedText::InternedText(std::string_view text) {
  if (text.empty()) {
    text_ = &emptyText();
    return;
  }
  text_ = intern(text);
}

InternedText InternedTextCache::textFor(std::string_view text) {
  if (text.empty()) return InternedText();
  if (const int32_t* position = positions_.find(text)) {
    return texts_[static_cast<std::size_t>(*position)];
  }
  if (texts_.size() >= static_cast<std::size_t>(INT32_MAX)) {
    throw std::length_error("too many distinct texts");
  }
  positions_.set(text, static_cast<int32_t>(texts_.size()));
  return texts_.emplace_back(text);
}

}  // namespace marrowby
