#include "plugin/RequestReader.h"

#include <rapidjson/reader.h>

#include <cstdlib>
#include <cstring>
#include <memory_resource>
#include <new>
#include <string_view>

#include "plugin/JsonEscapes.h"

namespace marrowby {
namespace {

// rapidjson's allocator interface over malloc, raising std::bad_alloc instead of handing the
// reader a null pointer.
class ThrowingAllocator {
 public:
  [[maybe_unused]] static const bool kNeedFree = true;
  void* Malloc(std::size_t size) {
    if (size == 0) return nullptr;
    void* p = std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
  }
  void* Realloc(void* original, std::size_t, std::size_t newSize) {
    if (newSize == 0) {
      std::free(original);
      return nullptr;
    }
    void* p = std::realloc(original, newSize);
    if (!p) throw std::bad_alloc();
    return p;
  }
  static void Free(void* p) { std::free(p); }
};

}  // namespace
}  // namespace marrowby

namespace rapidjson {

// A request's texts are read in place in runs: every byte up to the next quote, backslash or
// control byte is passed over in one tight loop (and moved down in one piece once an escape
// earlier in the text has opened a gap), instead of the reader's round of tests per byte. The
// reader then handles the byte that stopped the run itself, exactly as before.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, marrowby::ThrowingAllocator>::ScanCopyUnescapedString<
    InsituStringStream, InsituStringStream>(InsituStringStream& is, InsituStringStream& os) {
  (void)os;  // the same stream as is: the text is rewritten where it stands
  char* p = is.src_;
  while (!marrowby::kEscapedBytes.escaped[static_cast<unsigned char>(*p)]) ++p;
  const std::size_t n = static_cast<std::size_t>(p - is.src_);
  if (is.dst_ != is.src_) std::memmove(is.dst_, is.src_, n);
  is.src_ = p;
  is.dst_ += n;
}

}  // namespace rapidjson

namespace marrowby {
namespace {

constexpr std::string_view kEpisodesPrefix = "Episodes";
constexpr std::size_t kFirstTexts = 8;
constexpr std::size_t kFirstEpisodes = 8;
// The most episodes room is made for at once: well above the longest spell (critical-care days
// may run past it), and a bound on what a request of many objects that are no episodes can cost.
constexpr std::size_t kMostEpisodes = 1024;

// The objects a request holds past its root and its spell: never fewer than its episodes, so an
// upper bound on how many episodes a spell can still receive. Counted only up to limit.
std::size_t objectsBeyondTheSpell(std::string_view text, std::size_t limit) {
  std::size_t braces = 0;
  for (const char* p = text.data(), *end = p + text.size(); braces < limit + 2;) {
    p = static_cast<const char*>(std::memchr(p, '{', static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
    ++braces, ++p;
  }
  return braces > 2 ? braces - 2 : 0;
}

// The SAX handler: a small explicit frame stack for the levels that matter, and a depth counter
// for values that are skipped whole. Returning false stops the reader (malformed structure, or
// nesting past the depth limit).
class RequestHandler {
 public:
  // depthLimit: the deepest nesting read before the reader is stopped; 0 for no limit.
  // text: the request as received, which the reader counts objects in when a spell is long.
  RequestHandler(std::string_view text, Request& request, Spell& spell, std::size_t depthLimit)
      : text_(text), request_(request), spell_(spell), depthLimit_(depthLimit) {}

  bool sawGroup() const { return sawGroup_; }
  bool sawSpell() const { return sawSpell_; }
  bool tooDeep() const { return tooDeep_; }

  bool Null() { return scalar(); }
  bool Bool(bool) { return scalar(); }
  bool Int(int) { return scalar(); }
  bool Uint(unsigned) { return scalar(); }
  bool Int64(int64_t) { return scalar(); }
  bool Uint64(uint64_t) { return scalar(); }
  bool Double(double) { return scalar(); }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return scalar(); }

  bool String(const char* s, rapidjson::SizeType length, bool) {
    if (skipDepth_ > 0) return true;
    std::string_view value = text(s, length);
    switch (frame()) {
      case Frame::Document: return false;
      case Frame::Root:
        if (pending_ == Pending::Group) request_.group.assign(value);
        else if (pending_ == Pending::Spell) return false;
        return true;
      case Frame::Spell:
      case Frame::Episode:
        if (pending_ == Pending::Episodes) return false;
        currentRecord().setValue(key_, value);
        return true;
      case Frame::Texts:
        // Lists of codes are short: room for a few from the first spares the copies of growing
        // one element at a time.
        if (texts_->empty() && texts_->capacity() < kFirstTexts) texts_->reserve(kFirstTexts);
        texts_->emplace_back(value);
        return true;
      case Frame::Names: names_->emplace_back(value); return true;
      case Frame::Episodes: return false;
    }
    return false;
  }

  bool StartObject() {
    if (atDepthLimit()) return false;
    if (skipDepth_ > 0) return ++skipDepth_, true;
    switch (frame()) {
      case Frame::Document: return push(Frame::Root);
      case Frame::Root:
        if (pending_ == Pending::Spell) return push(Frame::Spell);
        return startSkip(pending_ == Pending::Group);
      case Frame::Spell:
      case Frame::Episode:
        return startSkip(pending_ == Pending::Episodes);
      case Frame::Episodes:
        // A spell of two episodes or days mostly has more: room for a few once the second
        // arrives spares the moves of growing one at a time.
        if (spell_.episodes.size() == 1 && spell_.episodes.capacity() < kFirstEpisodes) {
          spell_.episodes.reserve(kFirstEpisodes);
        } else if (spell_.episodes.size() == kFirstEpisodes &&
                   spell_.episodes.capacity() == kFirstEpisodes) {
          // A long spell (critical-care days, mostly): room for as many as the request can hold
          // spares the moves of growing through 16, 32 and 64.
          const std::size_t room = objectsBeyondTheSpell(text_, kMostEpisodes);
          if (room > kFirstEpisodes) spell_.episodes.reserve(room < kMostEpisodes ? room : kMostEpisodes);
        }
        spell_.episodes.emplace_back(spell_.memory());
        return push(Frame::Episode);
      case Frame::Texts:
      case Frame::Names: return startSkip(false);
    }
    return false;
  }

  bool Key(const char* s, rapidjson::SizeType length, bool) {
    if (skipDepth_ > 0) return true;
    std::string_view name(s, length);
    if (frame() == Frame::Root) {
      pending_ = Pending::Ignore;
      if (name == "Group" && !sawGroup_) {
        sawGroup_ = true;
        pending_ = Pending::Group;
      } else if (name == "Spell" && !sawSpell_) {
        sawSpell_ = true;
        pending_ = Pending::Spell;
      } else if (name == "ExtraSpellItems" && !sawExtraSpell_) {
        sawExtraSpell_ = true;
        pending_ = Pending::ExtraSpellItems;
      } else if (name == "ExtraEpisodeItems" && !sawExtraEpisode_) {
        sawExtraEpisode_ = true;
        pending_ = Pending::ExtraEpisodeItems;
      }
      return true;
    }
    key_ = text(s, length);
    bool episodes = frame() == Frame::Spell && name.substr(0, kEpisodesPrefix.size()) == kEpisodesPrefix;
    pending_ = episodes ? Pending::Episodes : Pending::Member;
    return true;
  }

  bool EndObject(rapidjson::SizeType) {
    if (skipDepth_ > 0) return --skipDepth_, true;
    pop();
    return true;
  }

  bool StartArray() {
    if (atDepthLimit()) return false;
    if (skipDepth_ > 0) return ++skipDepth_, true;
    switch (frame()) {
      case Frame::Document: return false;
      case Frame::Root:
        if (pending_ == Pending::ExtraSpellItems) {
          request_.hasExtraSpellItems = true;
          names_ = &request_.extraSpellItems;
          return push(Frame::Names);
        }
        if (pending_ == Pending::ExtraEpisodeItems) {
          request_.hasExtraEpisodeItems = true;
          names_ = &request_.extraEpisodeItems;
          return push(Frame::Names);
        }
        return startSkip(pending_ == Pending::Group || pending_ == Pending::Spell);
      case Frame::Spell:
      case Frame::Episode:
        if (pending_ == Pending::Episodes) return push(Frame::Episodes);
        texts_ = &currentRecord().ensureArray(key_);
        return push(Frame::Texts);
      case Frame::Episodes: return false;
      case Frame::Texts:
      case Frame::Names: return startSkip(false);
    }
    return false;
  }

  bool EndArray(rapidjson::SizeType) {
    if (skipDepth_ > 0) return --skipDepth_, true;
    pop();
    return true;
  }

 private:
  // Levels whose members or elements are read; everything deeper is skipped.
  enum class Frame { Document, Root, Spell, Episodes, Episode, Texts, Names };
  // What the value after the last key is for.
  enum class Pending { Ignore, Group, Spell, ExtraSpellItems, ExtraEpisodeItems, Episodes, Member };

  static constexpr int kMaxFrames = 6;

  // A text is kept with its length: an escaped NUL inside it is one of its bytes, so "K297\u0000X"
  // is no "K297" and two Ids that differ after a NUL stay two.
  static std::string_view text(const char* s, rapidjson::SizeType length) { return {s, length}; }

  // True (and remembered) when a container opened here would nest deeper than the limit.
  bool atDepthLimit() {
    if (depthLimit_ == 0 || static_cast<std::size_t>(top_) + skipDepth_ < depthLimit_) return false;
    tooDeep_ = true;
    return true;
  }

  Frame frame() const { return frames_[top_]; }
  bool push(Frame f) {
    frames_[++top_] = f;
    return true;
  }
  void pop() { --top_; }

  // A scalar value: only the places that demand a text or a container care.
  bool scalar() {
    if (skipDepth_ > 0) return true;
    switch (frame()) {
      case Frame::Document:
      case Frame::Episodes: return false;
      case Frame::Root: return pending_ != Pending::Group && pending_ != Pending::Spell;
      case Frame::Spell:
      case Frame::Episode: return pending_ != Pending::Episodes;
      case Frame::Texts:
      case Frame::Names: return true;
    }
    return false;
  }

  // Enters a container that is not read; malformed when the place demands another type.
  bool startSkip(bool malformed) {
    if (malformed) return false;
    skipDepth_ = 1;
    return true;
  }

  Record& currentRecord() {
    return frame() == Frame::Episode ? static_cast<Record&>(spell_.episodes.back()) : spell_;
  }

  const std::string_view text_;
  Request& request_;
  Spell& spell_;
  const std::size_t depthLimit_;
  bool tooDeep_ = false;
  Frame frames_[kMaxFrames + 1] = {Frame::Document};
  int top_ = 0;
  std::size_t skipDepth_ = 0;
  Pending pending_ = Pending::Ignore;
  std::string_view key_;  // into the parsed copy of the request, valid for the whole parse
  TextList* texts_ = nullptr;
  std::vector<std::string>* names_ = nullptr;
  bool sawGroup_ = false;
  bool sawSpell_ = false;
  bool sawExtraSpell_ = false;
  bool sawExtraEpisode_ = false;
};

// The request's own copy of its text, parsed in place: rapidjson decodes each text where it stands,
// so texts and names stay valid for the whole parse and need no copying on the way. The copy comes
// from the spell's memory (a request's arena, where releasing it costs nothing). A second reading
// copies the text again into the same space.
class TextCopy {
 public:
  TextCopy(const char* text, std::pmr::memory_resource* memory)
      : text_(text), memory_(memory), size_(std::strlen(text) + 1),
        data_(static_cast<char*>(memory->allocate(size_, 1))) {}
  TextCopy(const TextCopy&) = delete;
  TextCopy& operator=(const TextCopy&) = delete;
  ~TextCopy() { memory_->deallocate(data_, size_, 1); }
  // The request's text as received.
  std::string_view original() const { return {text_, size_ - 1}; }
  // The request's text as received, to be parsed in place.
  char* fresh() {
    std::memcpy(data_, text_, size_);
    return data_;
  }

 private:
  const char* text_;
  std::pmr::memory_resource* memory_;
  std::size_t size_;
  char* data_;
};

// The nesting the recursive reader is given: a request nests five deep, and 32 levels of its
// frames take a few kilobytes of stack on any thread.
constexpr std::size_t kRecursiveDepth = 32;

enum class Reading { Read, Malformed, TooDeep };

template <unsigned kFlags>
Reading readWith(TextCopy& copy, Request& request, Spell& spell, std::size_t depthLimit) {
  RequestHandler handler(copy.original(), request, spell, depthLimit);
  ThrowingAllocator allocator;
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ThrowingAllocator> reader(&allocator);
  rapidjson::InsituStringStream stream(copy.fresh());
  if (reader.Parse<kFlags>(stream, handler).IsError()) {
    return handler.tooDeep() ? Reading::TooDeep : Reading::Malformed;
  }
  return handler.sawGroup() && handler.sawSpell() ? Reading::Read : Reading::Malformed;
}

}  // namespace

bool readRequest(const char* text, Request& request, Spell& spell) {
  if (!text) return false;
  TextCopy copy(text, spell.memory());
  // The recursive reader is the quicker; a request nesting deeper than it is given is read again
  // from the start by the iterative reader, whose depth is bounded only by memory.
  const Reading reading = readWith<rapidjson::kParseInsituFlag>(copy, request, spell, kRecursiveDepth);
  if (reading != Reading::TooDeep) return reading == Reading::Read;
  // The reader fills only these.
  request = Request();
  spell.values.clear();
  spell.arrays.clear();
  spell.episodes.clear();
  constexpr unsigned kIterative = rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag;
  return readWith<kIterative>(copy, request, spell, 0) == Reading::Read;
}

}  // namespace marrowby
