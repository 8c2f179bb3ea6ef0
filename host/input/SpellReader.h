#pragma once
// The one rule by which rows become spells, for every front: the consecutive rows of one SpellId
// and mode form one spell. Rows of a SpellId that come back after another spell had started are
// never merged into the earlier spell: they form a spell of their own, and the reader says where
// the SpellId was first met, so that the front can warn (or refuse the spell).

#include <cstdint>
#include <string>
#include <string_view>

#include "host/input/SpellIdIndex.h"

namespace marrowby::host {

class SpellReader {
 public:
  // What a row does.
  struct Step {
    bool startsSpell = false;     // the row is the first of a spell (else it continues the last)
    std::uint64_t firstSeen = 0;  // when it starts one: the number under which its SpellId was
                                  // first met, or 0 when never before
  };

  // The row numbered number (a line, or a row counted from 1) with its SpellId and mode.
  // REQUIRES: number > 0.
  Step add(std::string_view spellId, std::string_view mode, std::uint64_t number);

  // The same in two steps, for a reader that meets many spells at once: whether the row starts
  // a spell (it is then the spell in progress), and later, for the spells that started, in the
  // order they started, the number under which each one's SpellId was first met (hash is
  // SpellIdIndex::hashOf of it, number that of its first row). Every spell that starts must be
  // resolved, in order, before the next call of add().
  bool startsSpell(std::string_view spellId, std::string_view mode);
  void resolve(SpellIdIndex::Lookup* starts, std::size_t count) { seen_.firstLinesOrAdd(starts, count); }
  // Whether a row of spellId and mode would continue the spell in progress.
  bool continues(std::string_view spellId, std::string_view mode) const {
    return inSpell_ && spellId == spellId_ && mode == mode_;
  }
  // A row that is no part of any spell (one that cannot be read) ends the spell in progress.
  void interrupt() { inSpell_ = false; }

 private:
  std::string spellId_;
  std::string mode_;
  bool inSpell_ = false;
  SpellIdIndex seen_;
};

}  // namespace marrowby::host
