#include "tables/InternedText.h"

#include <boost/unordered_set.hpp>
#include <mutex>

#include "tables/TextHash.h"

namespace marrowby {

namespace {

// Node-based, so a text never moves once added. Never destroyed: texts must outlive every object
// that names one, static ones included, and threads still running at exit.
struct Pool {
  std::mutex mutex;
  boost::unordered_set<std::string, TextHash> texts;
};

Pool& pool() {
  static Pool* const instance = new Pool;
  return *instance;
}

struct SameText {
  bool operator()(std::string_view a, const std::string& b) const { return a == b; }
  bool operator()(const std::string& a, std::string_view b) const { return a == b; }
};

const std::string* intern(std::string_view text) {
  Pool& p = pool();
  const std::lock_guard<std::mutex> lock(p.mutex);
  auto it = p.texts.find(text, TextHash(), SameText());
  if (it == p.texts.end()) it = p.texts.emplace(text).first;
  return &*it;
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

}  // namespace marrowby
