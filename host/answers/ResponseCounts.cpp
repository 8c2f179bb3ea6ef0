#include "host/answers/ResponseCounts.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include <rapidjson/reader.h>

#include "host/answers/PlainJsonReader.h"

namespace marrowby::host {

namespace {

// What a container of the answer is to the counts.
enum class Role { Top, TopErrors, Episodes, Episode, EpisodeErrors, Error };

// The members that count, each only at its first appearance in its object.
enum class Member { Other, Success, Errors, Episodes, Hrg, Field, Message };

struct EpisodeSeen {
  bool success = false;
  bool hasErrors = false;
  std::string_view hrg;
};

struct ErrorSeen {
  std::string_view field;
  std::string_view message;
};

// The errors of an answer counted by field and message as they are read: an answer holds few
// kinds of error, and a long one as many errors as it has episodes times a dozen.
struct ErrorsSeen {
  struct Kind {
    ErrorSeen error;
    std::uint64_t count;
  };
  std::vector<Kind> kinds;

  void add(const ErrorSeen& error) {
    for (auto kind = kinds.rbegin(); kind != kinds.rend(); ++kind) {
      if (kind->error.field == error.field && kind->error.message == error.message) {
        ++kind->count;
        return;
      }
    }
    kinds.push_back(Kind{error, 1});
  }
  void clear() { kinds.clear(); }
};

// What was read, held until the whole answer has parsed: a text that does not parse counts nothing.
struct Seen {
  std::vector<EpisodeSeen> episodes;
  ErrorsSeen errors;
  bool topIsObject = false;
  bool episodesFound = false;  // the first "Episodes" member is an array
  bool spellSuccess = false;
  bool spellHasErrors = false;

  void clear() {
    // Each thread keeps its lists: what a long answer made them grow to is given back.
    constexpr std::size_t kKept = 1u << 16;
    if (episodes.capacity() > kKept) std::vector<EpisodeSeen>().swap(episodes);
    episodes.clear();
    errors.clear();
    topIsObject = false;
    episodesFound = false;
    spellSuccess = false;
    spellHasErrors = false;
  }
};

class CountingHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, CountingHandler> {
 public:
  explicit CountingHandler(Seen& seen) : seen_(seen) {}

  // Any value other than a boolean, a text, an object or an array.
  bool Default() {
    valueRead();
    return true;
  }
  bool Bool(bool value) {
    if (counting() && pending_ == Member::Success) {
      if (top().role == Role::Top) seen_.spellSuccess = value;
      if (top().role == Role::Episode) episode_.success = value;
    }
    valueRead();
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (counting()) {
      const std::string_view value(text, length);
      if (pending_ == Member::Hrg) episode_.hrg = value;
      if (pending_ == Member::Field) error_.field = value;
      if (pending_ == Member::Message) error_.message = value;
    }
    valueRead();
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    pending_ = Member::Other;
    if (!counting()) return true;
    Frame& frame = top();
    const std::string_view name(text, length);
    auto first = [&frame](Member member) {
      const unsigned bit = 1u << static_cast<unsigned>(member);
      const bool isFirst = (frame.membersSeen & bit) == 0;
      frame.membersSeen |= bit;
      return isFirst ? member : Member::Other;
    };
    if (frame.role == Role::Top || frame.role == Role::Episode) {
      if (name == "Success") pending_ = first(Member::Success);
      if (name == "Errors") pending_ = first(Member::Errors);
    }
    if (frame.role == Role::Top && name == "Episodes") pending_ = first(Member::Episodes);
    if (frame.role == Role::Episode && name == "HRG") pending_ = first(Member::Hrg);
    if (frame.role == Role::Error) {
      if (name == "Field") pending_ = first(Member::Field);
      if (name == "Message") pending_ = first(Member::Message);
    }
    return true;
  }
  bool StartObject() {
    if (ignored_ != 0) {
      ++ignored_;
    } else if (depth_ == 0) {
      seen_.topIsObject = true;
      push(Role::Top);
    } else if (inErrors()) {
      errorElementStarts();
      error_ = ErrorSeen();
      push(Role::Error);
    } else if (top().role == Role::Episodes) {
      episode_ = EpisodeSeen();
      push(Role::Episode);
    } else {
      ++ignored_;
    }
    pending_ = Member::Other;
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    if (ignored_ != 0) {
      --ignored_;
    } else {
      const Role role = pop();
      if (role == Role::Error) seen_.errors.add(error_);
      if (role == Role::Episode) seen_.episodes.push_back(episode_);
    }
    return true;
  }
  bool StartArray() {
    if (ignored_ != 0 || depth_ == 0) {
      ++ignored_;
    } else if (inErrors()) {
      errorThatIsNoObject();
      ++ignored_;
    } else if (pending_ == Member::Errors) {
      push(top().role == Role::Top ? Role::TopErrors : Role::EpisodeErrors);
    } else if (pending_ == Member::Episodes) {
      seen_.episodesFound = true;
      push(Role::Episodes);
    } else {
      ++ignored_;
    }
    pending_ = Member::Other;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    if (ignored_ != 0) {
      --ignored_;
    } else {
      pop();
    }
    return true;
  }

 private:
  struct Frame {
    Role role = Role::Top;
    unsigned membersSeen = 0;  // a bit per Member met in this object
  };
  // The deepest container that counts, an error of an episode, is the fifth.
  static constexpr int kMaxDepth = 5;

  bool counting() const { return ignored_ == 0 && depth_ > 0; }
  Frame& top() { return frames_[depth_ - 1]; }
  bool inErrors() { return top().role == Role::TopErrors || top().role == Role::EpisodeErrors; }
  void push(Role role) { frames_[depth_++] = Frame{role, 0}; }
  Role pop() {
    pending_ = Member::Other;
    return frames_[--depth_].role;
  }
  void errorElementStarts() {
    if (top().role == Role::TopErrors) {
      seen_.spellHasErrors = true;
    } else {
      episode_.hasErrors = true;
    }
  }
  // An "Errors" element that is no object: an error without field and message.
  void errorThatIsNoObject() {
    errorElementStarts();
    seen_.errors.add(ErrorSeen());
  }
  // A value that is neither an object nor an array has been read.
  void valueRead() {
    if (counting() && inErrors()) errorThatIsNoObject();
    pending_ = Member::Other;
  }

  Seen& seen_;
  Frame frames_[kMaxDepth];
  int depth_ = 0;
  int ignored_ = 0;  // depth inside a container whose contents do not count
  Member pending_ = Member::Other;
  EpisodeSeen episode_;  // the episode being read
  ErrorSeen error_;      // the error being read
};

}  // namespace

bool countResponse(char* text, GroupSummary& summary, ModeCounts* byMode) {
  // Kept by each thread, so that an answer costs no allocation once the lists have grown.
  thread_local Seen seen;
  seen.clear();
  CountingHandler plain(seen);
  if (!PlainJsonReader<CountingHandler>(text, plain).read()) {
    // An answer of another shape, or no JSON: rapidjson's reader reads it again from the start.
    seen.clear();
    CountingHandler handler(seen);
    rapidjson::Reader reader;
    rapidjson::InsituStringStream stream(text);
    if (reader.Parse<rapidjson::kParseInsituFlag>(stream, handler).IsError()) return false;
  }
  if (!seen.topIsObject || !seen.episodesFound) return false;

  ModeCounts ignored;
  ModeCounts& mode = byMode != nullptr ? *byMode : ignored;
  auto count = [&summary, &mode](std::uint64_t ModeCounts::*field) {
    ++(summary.*field);
    ++(mode.*field);
  };
  count(&ModeCounts::spellsRead);
  count(seen.spellSuccess ? &ModeCounts::spellsGrouped : &ModeCounts::spellsFailed);
  for (const ErrorsSeen::Kind& kind : seen.errors.kinds) {
    summary.errors[ErrorKey{std::string(kind.error.field), std::string(kind.error.message)}] += kind.count;
  }
  bool episodeFailed = false;
  for (const EpisodeSeen& episode : seen.episodes) {
    episodeFailed = episodeFailed || !episode.success;
    count(&ModeCounts::episodesRead);
    count(episode.success ? &ModeCounts::episodesGrouped : &ModeCounts::episodesFailed);
    if (!episode.hrg.empty()) {
      ++summary.hrgs[std::string(episode.hrg)];
    } else if (episode.success) {
      count(&ModeCounts::groupedWithoutHrg);
    }
    if (!episode.success && !episode.hasErrors && !seen.spellHasErrors) {
      count(&ModeCounts::failedWithoutError);
    }
  }
  if (episodeFailed) count(&ModeCounts::spellsWithFailedEpisode);
  return true;
}

}  // namespace marrowby::host
