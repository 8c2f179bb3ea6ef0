#pragma once
// The counts of "marrowby compare": two runs of "marrowby group" over the same input, their
// records matched by (SpellId, Id), what stayed and what moved, per mode.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/comparison/GroupedRecords.h"

namespace marrowby::host {

struct ComparisonCounts {
  std::uint64_t inBoth = 0;
  std::uint64_t unchanged = 0;
  std::uint64_t hrgChanged = 0;
  std::uint64_t successChanged = 0;
  std::uint64_t errorsChanged = 0;  // same HRG and Success, other errors
  std::uint64_t fieldsChanged = 0;  // same HRG, Success and errors, another output field differs
  std::uint64_t onlyOld = 0;
  std::uint64_t onlyNew = 0;
  std::unordered_map<std::string, std::uint64_t> moves;  // "OLD\tNEW" HRG pairs

  void add(const ComparisonCounts& other);
  bool anyChange() const { return unchanged != inBoth || onlyOld != 0 || onlyNew != 0; }
};

// An HRG move with its count, most frequent first (equal counts in text order).
struct HrgMove {
  std::string from, to;
  std::uint64_t count = 0;
};
std::vector<HrgMove> rankedMoves(const ComparisonCounts& counts);

class RunComparison {
 public:
  // Counts one matched pair; true when the record changed in any way.
  bool both(const GroupedRecord& old, const GroupedRecord& now);
  void onlyOld(const GroupedRecord& old);
  void onlyNew(const GroupedRecord& now);

  // Per mode, in the order the schema lists modes; "" (mode not known) last.
  const std::map<std::string, ComparisonCounts>& byMode() const { return byMode_; }
  ComparisonCounts total() const;
  // The modes in report order.
  std::vector<std::string> modes() const;

 private:
  std::map<std::string, ComparisonCounts> byMode_;
};

// The comparison as readable text: totals, per mode when there are several, the top HRG moves.
std::string comparisonText(const RunComparison& comparison, const std::string& oldName,
                           const std::string& newName);

}  // namespace marrowby::host
