#include "tables/TriggerTableLoader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "containers/Prefetch.h"
#include "containers/TextHash.h"
#include "tables/EncryptedTableReader.h"
#include "tables/TableLoadError.h"
#include "tables/TableRows.h"

namespace marrowby {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// "Combination" rows of the "Core" and "URad" sections are filed under "OPCS".
std::string_view triggerTypeOf(std::string_view section, std::string_view type) {
  if (type == "Combination" && (startsWith(section, "Core") || startsWith(section, "URad"))) {
    return "OPCS";
  }
  return type;
}

// The rules by name, in one compact table for the many lookups of a trigger load. A slot holds the
// rule's address itself, so that a lookup reads one place in memory.
class RuleIndex {
 public:
  explicit RuleIndex(const ReferenceData& data) {
    names_.reserve(data.rules.size());
    for (const auto& [name, rule] : data.rules) names_.set(name, &rule);
  }
  const RuleDefinition* find(std::string_view name) const {
    const RuleDefinition* const* rule = names_.find(name);
    return rule == nullptr ? nullptr : *rule;
  }
  void prefetch(std::string_view name) const { names_.prefetch(name); }

 private:
  TextIndex<const RuleDefinition*> names_;
};

// The code maps met so far, numbered from 0, found by section and type as the rows give them. Rows
// of one section need not be adjacent, and one lookup in this small index costs less than two in
// the table's own maps. Two (section, type) pairs may name one map ("Combination" under "OPCS").
// A pair of names of at most 8 bytes each (nearly all: "Core1", "OPCS") is found by its two packed
// words, compared whole, with no key text built for the row; a longer pair by a key text.
class CodeMapCache {
 public:
  explicit CodeMapCache(TriggerTable& table) : table_(table) {}
  // The number of the code map of (section, type), adding the map when new.
  uint32_t numberFor(std::string_view section, std::string_view type) {
    const int32_t known = find(section, type);
    if (known >= 0) return static_cast<uint32_t>(known);
    TriggerCodeMap* map =
        &table_.sectionFor(std::string(section)).typeFor(std::string(triggerTypeOf(section, type)));
    const auto found = std::find(maps_.begin(), maps_.end(), map);
    const auto number = static_cast<uint32_t>(found - maps_.begin());
    if (found == maps_.end()) maps_.push_back(map);
    if (isShort(section, type)) {
      addShort(ShortPair::of(section, type), static_cast<int32_t>(number));
    } else {
      longPairs_.set(longKey(section, type), static_cast<int32_t>(number));
    }
    return number;
  }
  // The number of the code map of (section, type), or -1 when not met yet.
  int32_t find(std::string_view section, std::string_view type) {
    if (!isShort(section, type)) {
      const int32_t* number = longPairs_.find(longKey(section, type));
      return number == nullptr ? -1 : *number;
    }
    if (shortPairs_.empty()) return -1;
    const ShortPair pair = ShortPair::of(section, type);
    const std::size_t mask = shortPairs_.size() - 1;
    for (std::size_t i = pair.hash() & mask;; i = (i + 1) & mask) {
      const ShortSlot& slot = shortPairs_[i];
      if (slot.number < 0) return -1;
      if (slot.pair == pair) return slot.number;
    }
  }
  // The maps by number.
  const std::vector<TriggerCodeMap*>& maps() const { return maps_; }

 private:
  static constexpr std::size_t kPacked = 8;
  struct ShortPair {
    uint64_t section;  // packed text
    uint64_t type;     // packed text
    uint64_t sizes;    // the section's size, then the type's: with the words, they fix both names
    static ShortPair of(std::string_view section, std::string_view type) {
      return ShortPair{packShortText(section.data(), section.size()), packShortText(type.data(), type.size()),
                       (static_cast<uint64_t>(section.size()) << 32) | type.size()};
    }
    // The two names' hashes, combined so that swapping the names changes it.
    uint64_t hash() const {
      return hashPackedText(section, sizes >> 32) ^
             (hashPackedText(type, sizes & 0xffffffffu) * 0x9e3779b97f4a7c15ull);
    }
    bool operator==(const ShortPair& other) const {
      return section == other.section && type == other.type && sizes == other.sizes;
    }
  };
  struct ShortSlot {
    ShortPair pair{};
    int32_t number = -1;  // -1: free
  };

  static bool isShort(std::string_view section, std::string_view type) {
    return section.size() <= kPacked && type.size() <= kPacked;
  }
  void addShort(const ShortPair& pair, int32_t number) {
    if ((shortCount_ + 1) * 2 > shortPairs_.size()) {
      std::vector<ShortSlot> old(shortPairs_.empty() ? 16 : shortPairs_.size() * 2);
      old.swap(shortPairs_);
      for (const ShortSlot& slot : old) {
        if (slot.number >= 0) place(slot);
      }
    }
    place(ShortSlot{pair, number});
    ++shortCount_;
  }
  // REQUIRES: a free slot, and pair not placed yet.
  void place(const ShortSlot& slot) {
    const std::size_t mask = shortPairs_.size() - 1;
    std::size_t i = slot.pair.hash() & mask;
    while (shortPairs_[i].number >= 0) i = (i + 1) & mask;
    shortPairs_[i] = slot;
  }
  const std::string& longKey(std::string_view section, std::string_view type) {
    // The section's length leads the key, so that no two (section, type) pairs share one.
    const auto sectionSize = static_cast<uint32_t>(section.size());
    key_.assign(reinterpret_cast<const char*>(&sectionSize), sizeof sectionSize);
    key_.append(section);
    key_.append(type);
    return key_;
  }

  TriggerTable& table_;
  std::vector<ShortSlot> shortPairs_;  // open-addressed, at most half full; a power of two in size
  std::size_t shortCount_ = 0;
  CodeIndex longPairs_;  // key -> number
  std::vector<TriggerCodeMap*> maps_;
  std::string key_;  // reused from row to row
};

// Rows read ahead of their resolution: the texts of their first eight fields, copied out of the
// reader, which keeps only the current record, into one buffer reused from batch to batch.
class RowBatch {
 public:
  static constexpr std::size_t kRows = 16;
  static constexpr std::size_t kFields = 8;

  void clear() {
    used_ = 0;
    rows_ = 0;
  }
  // Copies the fields of the reader's current record. REQUIRES: it has at least kFields fields
  // and size() < kRows.
  void add(const EncryptedTableReader& reader) {
    Field* fields = fields_[rows_++];
    // A record read in place lies in the reader's chunk, its fields one delimiter apart: it is
    // copied in one piece, the unused field with it.
    const char* const first = reader.field(0).data();
    bool together = true;
    for (std::size_t f = 1; f < kFields && together; ++f) {
      // Compared as addresses: the fields of a copied record lie in texts of their own.
      const std::string_view before = reader.field(f - 1);
      together = reinterpret_cast<std::uintptr_t>(reader.field(f).data()) ==
                 reinterpret_cast<std::uintptr_t>(before.data()) + before.size() + 1;
    }
    if (together) {
      const std::string_view last = reader.field(kFields - 1);
      const std::size_t bytes = static_cast<std::size_t>(last.data() + last.size() - first);
      reserve(bytes);
      std::memcpy(text_.data() + used_, first, bytes);
      for (std::size_t f = 0; f < kFields; ++f) {
        const std::string_view field = reader.field(f);
        fields[f] = Field{used_ + static_cast<std::size_t>(field.data() - first), field.size()};
      }
      used_ += bytes;
      return;
    }
    std::size_t bytes = 0;
    for (std::size_t f = 0; f < kFields; ++f) bytes += f == kUnused ? 0 : reader.field(f).size();
    reserve(bytes);
    for (std::size_t f = 0; f < kFields; ++f) {
      if (f == kUnused) {
        fields[f] = Field{used_, 0};
        continue;
      }
      const std::string_view field = reader.field(f);
      if (!field.empty()) std::memcpy(text_.data() + used_, field.data(), field.size());
      fields[f] = Field{used_, field.size()};
      used_ += field.size();
    }
  }
  std::size_t size() const { return rows_; }
  // REQUIRES: row < size(), field < kFields. Valid until the next add() or clear().
  std::string_view field(std::size_t row, std::size_t field) const {
    const Field& at = fields_[row][field];
    return std::string_view(text_.data() + at.begin, at.size);
  }

 private:
  static constexpr std::size_t kUnused = 5;
  // Room for bytes more after used_.
  void reserve(std::size_t bytes) {
    if (used_ + bytes > text_.size()) text_.resize(std::max(2 * text_.size(), used_ + bytes));
  }
  struct Field {
    std::size_t begin;  // in text_
    std::size_t size;
  };
  std::vector<char> text_;  // grows to the longest batch so far, never shrinks
  std::size_t used_ = 0;
  Field fields_[kRows][kFields];
  std::size_t rows_ = 0;
};

// One trigger row, read and resolved, waiting to be filed under its code.
struct PendingRow {
  // Built in its place in the list: a row built whole on the stack first is read back in wider
  // words than it was written, which stalls the processor on every row.
  PendingRow(uint32_t map, uint32_t code, const RuleDefinition* gateRule, InternedText hrg,
             InternedText errorCode, const RuleDefinition* entryRule)
      : map(map), code(code), gateRule(gateRule), entry{hrg, errorCode, entryRule} {}
  uint32_t map;   // number in the CodeMapCache
  uint32_t code;  // position in the code map
  const RuleDefinition* gateRule;
  TriggerEntry entry;
};

// Files the rows under their codes. Rows of one code form one trigger per run of equal gate rules,
// in file order. The rows are first ordered by code (a counting sort, which keeps the file order
// within a code), so that each list is built at once with its final size rather than grown row by
// row in scattered places.
void fileRows(const std::vector<PendingRow>& rows, const std::vector<TriggerCodeMap*>& maps) {
  // Codes numbered across all maps: the codes of map m start at firstCode[m].
  std::vector<std::size_t> firstCode(maps.size() + 1, 0);
  for (std::size_t m = 0; m < maps.size(); ++m) firstCode[m + 1] = firstCode[m] + maps[m]->size();
  const std::size_t codes = firstCode.back();
  // The rows of code c are order[rowStart[c]] .. order[rowStart[c + 1] - 1].
  std::vector<uint32_t> rowStart(codes + 1, 0);
  for (const PendingRow& row : rows) ++rowStart[firstCode[row.map] + row.code + 1];
  for (std::size_t c = 0; c < codes; ++c) rowStart[c + 1] += rowStart[c];
  std::vector<uint32_t> order(rows.size());
  {
    std::vector<uint32_t> next(rowStart.begin(), rowStart.end() - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      order[next[firstCode[rows[i].map] + rows[i].code]++] = static_cast<uint32_t>(i);
    }
  }
  constexpr std::size_t kFileAhead = 16;
  const uint32_t* const orderEnd = order.data() + order.size();
  for (std::size_t m = 0; m < maps.size(); ++m) {
    for (std::size_t code = 0; code < maps[m]->size(); ++code) {
      const std::size_t c = firstCode[m] + code;
      const uint32_t* const first = order.data() + rowStart[c];
      const uint32_t* const last = order.data() + rowStart[c + 1];
      std::size_t runs = 0;
      for (const uint32_t* at = first; at != last; ++at) {
        // The rows are read in code order, at scattered places: those a few codes ahead are asked
        // of memory now, so that their waits overlap.
        if (at + kFileAhead < orderEnd) {
          const auto* ahead = reinterpret_cast<const char*>(&rows[at[kFileAhead]]);
          prefetchLine(ahead);
          prefetchLine(ahead + sizeof(PendingRow) - 1);
        }
        if (at == first || rows[*at].gateRule != rows[at[-1]].gateRule) ++runs;
      }
      TriggerList& list = maps[m]->listAt(code);
      list.reserve(runs);
      for (const uint32_t* run = first; run != last;) {
        const RuleDefinition* gateRule = rows[*run].gateRule;
        const uint32_t* end = run;
        while (end != last && rows[*end].gateRule == gateRule) ++end;
        Trigger& trigger = list.emplace_back(Trigger{gateRule, {}});
        trigger.entries.reserve(static_cast<std::size_t>(end - run));
        for (; run != end; ++run) trigger.entries.push_back(rows[*run].entry);
      }
    }
  }
}

}  // namespace

Status loadTriggerTable(ReferenceData& data, const std::string& path, const std::string& key,
                      TableLoadStats* stats) {
  TableStatsRecorder recorder(stats, "8 or more");
  data.triggerTable.clear();
  EncryptedTableReader reader;
  if (Status opened = openTable(reader, path, key, true); !opened.ok()) return opened;
  const RuleIndex rules(data);
  CodeMapCache codeMaps(data.triggerTable);
  std::vector<PendingRow> rows;
  // Room for the rows at once rather than growing through copies: a row filed takes some
  // kRowBytes of the file or more. Room never touched costs no memory; a file beyond some 64 MB
  // grows the list as usual from there, so a huge file is never refused for its hint alone.
  constexpr std::size_t kRowBytes = 16;
  constexpr std::size_t kMostRowsAtOnce = std::size_t{1} << 22;
  rows.reserve(std::min(reader.fileBytes() / kRowBytes, kMostRowsAtOnce));
  InternedTextCache texts;
  // Runs of rows share a gate rule: the last one is remembered rather than looked up again.
  std::string lastGateName;
  const RuleDefinition* lastGate = nullptr;
  // Rows are read a batch at a time, and the index slots that each row of a batch looks up are
  // asked of memory before any row of it is resolved: the lookups land at random places in indexes
  // far larger than the processor's caches, and this way their waits overlap rather than follow
  // one another. Resolving keeps the file order, and no row after an error is resolved or counted.
  RowBatch batch;
  int32_t knownMaps[RowBatch::kRows];
  // Reads the next batch and prefetches its slots; false when the table ended within it.
  auto fill = [&]() {
    batch.clear();
    bool more = true;
    while (batch.size() < RowBatch::kRows) {
      if (reader.readRecord() < 8) {
        more = false;
        break;
      }
      batch.add(reader);
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
      knownMaps[i] = -1;
      if (batch.field(i, 4).empty()) continue;
      rules.prefetch(batch.field(i, 3));
      if (i == 0 || batch.field(i, 6) != batch.field(i - 1, 6)) rules.prefetch(batch.field(i, 6));
      texts.prefetch(batch.field(i, 4));
      knownMaps[i] = codeMaps.find(batch.field(i, 0), batch.field(i, 1));
      if (knownMaps[i] >= 0) {
        codeMaps.maps()[static_cast<std::size_t>(knownMaps[i])]->prefetch(batch.field(i, 2));
      }
    }
    return more;
  };
  auto resolve = [&]() {
    for (std::size_t i = 0; i < batch.size(); ++i) {
      recorder.row();
      const std::string_view hrg = batch.field(i, 4);
      if (hrg.empty()) continue;
      const RuleDefinition* entryRule = rules.find(batch.field(i, 3));
      if (entryRule == nullptr) throw TableLoadError("ImportTriggers  - Rule missing from table");
      const std::string_view gateName = batch.field(i, 6);
      if (lastGate == nullptr || gateName != lastGateName) {
        lastGate = rules.find(gateName);
        if (lastGate == nullptr) {
          throw TableLoadError("ImportTriggers  - Gate rule missing from table: " + std::string(gateName));
        }
        lastGateName = gateName;
      }
      // A map first met in this batch is numbered now.
      const uint32_t map = knownMaps[i] >= 0 ? static_cast<uint32_t>(knownMaps[i])
                                                : codeMaps.numberFor(batch.field(i, 0), batch.field(i, 1));
      TriggerCodeMap* const codeMap = codeMaps.maps()[map];
      if (rows.size() >= UINT32_MAX) throw std::length_error("too many trigger rows");
      const auto code = static_cast<uint32_t>(codeMap->positionFor(batch.field(i, 2)));
      const InternedText hrgText = texts.textFor(hrg);
      const InternedText errorCode = texts.textFor(batch.field(i, 7));
      rows.emplace_back(map, code, lastGate, hrgText, errorCode, entryRule);
    }
  };
  // Rows resolved before an error are filed all the same, as they would be row by row.
  try {
    for (bool more = true; more;) {
      more = fill();
      resolve();
    }
  } catch (...) {
    fileRows(rows, codeMaps.maps());
    throw;
  }
  fileRows(rows, codeMaps.maps());
  return recorder.end(reader);
}

}  // namespace marrowby
