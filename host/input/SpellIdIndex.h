#pragma once
// The SpellIds met so far in a CSV input, with the line of each one's first row, so that a spell
// whose rows come back after another spell started is caught. Holds a 64-bit hash of each id and
// the line, not the ids: 16 bytes a slot, 21 to 43 bytes a spell (256 MiB for ten million
// spells, half as much again while it grows). Two ids share a hash with a chance of n²/2⁶⁵,
// negligible for any real input.

#include <cstdint>
#include <string_view>
#include <vector>

namespace marrowby::host {

class SpellIdIndex {
 public:
  // The line on which id was first met, or 0; when 0, id is noted as first met on line.
  // REQUIRES: line > 0.
  std::uint64_t firstLineOrAdd(std::string_view id, std::uint64_t line);

  // The same for ids already hashed with hashOf, several at once in order (an id met earlier in
  // the list counts as met), with the reads of their slots overlapped: the index is far larger
  // than the caches, so each lookup alone would wait for memory.
  struct Lookup {
    std::uint64_t hash = 0;
    std::uint64_t line = 0;       // REQUIRES: > 0
    std::uint64_t firstLine = 0;  // the answer
  };
  void firstLinesOrAdd(Lookup* lookups, std::size_t count);
  static std::uint64_t hashOf(std::string_view id);

 private:
  struct Slot {
    std::uint64_t hash = 0;  // 0: empty
    std::uint64_t line = 0;
  };
  void grow();
  std::uint64_t find(std::uint64_t hash, std::uint64_t line);
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace marrowby::host
