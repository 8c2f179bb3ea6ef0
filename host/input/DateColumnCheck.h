#pragma once
// What the first records of a CSV input tell about its date columns, said once per column before
// anything is grouped: a column whose dates are rewritten as eight digits is named with the first
// such cell and its line (a note), and so is a column of dates written with slashes whose order
// of day and month is not known (a warning: they are sent as written), or that only the other
// order reads (a warning: the order named is likely wrong). Later records are
// rewritten in the same way without a further word.

#include <string>
#include <vector>

#include "host/input/CsvRequests.h"
#include "host/input/RecordBlock.h"

namespace marrowby::host {

class DateColumnCheck {
 public:
  // REQUIRES: layout outlives the check.
  explicit DateColumnCheck(const CsvLayout& layout);
  // Looks at the cells of the date columns of the block's records that can be sent.
  void look(const RecordBlock& block, char delimiter);
  // In header order; valid until the next look().
  const std::vector<std::string>& notes() const { return notes_; }
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  const CsvLayout& layout_;
  // Per column, whether its dashed and its slashed dates were named.
  std::vector<bool> saidDashed_;
  std::vector<bool> saidSlashed_;
  // Per column, whether a slashed date that only the other order reads was named.
  std::vector<bool> saidOtherOrder_;
  std::vector<std::string> notes_;
  std::vector<std::string> warnings_;
  std::vector<std::string_view> cells_;
  std::vector<std::string> quoted_;
};

}  // namespace marrowby::host
