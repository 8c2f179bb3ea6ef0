#pragma once
// Matches the records of two outputs of "marrowby group" (or of two other sources of records) by
// (SpellId, Id): in step while their keys agree; from the first disagreement on, the rest of the
// smaller file is held by key and the other one streamed past it (a file of unknown size, a pipe,
// is always streamed). Each matched
// pair, and each record found on one side only, is counted by a RunComparison; those that changed
// also go to the changes file.

#include <cstdint>
#include <functional>
#include <string>

#include "host/comparison/ChangeRows.h"
#include "host/comparison/GroupedRecords.h"
#include "host/comparison/RunComparison.h"

namespace marrowby::host {

// Where the two files stopped holding their records in the same order.
struct OrderBreak {
  std::uint64_t oldLine = 0;  // of the first records whose keys disagree
  std::uint64_t newLine = 0;
  const GroupedRecordSource* held = nullptr;  // the file whose rest is matched in memory
};

class RecordMatcher {
 public:
  // Told once, before the rest of one file is read into memory.
  using OrderNotice = std::function<void(const OrderBreak&)>;

  // changes may be null (no changes file). REQUIRES: the readers, comparison and changes outlive
  // the matcher.
  RecordMatcher(GroupedRecordSource& oldReader, GroupedRecordSource& newReader,
                RunComparison& comparison, ChangeRows* changes, OrderNotice orderNotice);
  // Reads both files to their ends (or to an unreadable record: see the readers' error()).
  void run();

 private:
  void pair(const GroupedRecord* old, const GroupedRecord* now);
  void matchByKey(GroupedRecord& oldRecord, GroupedRecord& newRecord);

  GroupedRecordSource& old_;
  GroupedRecordSource& new_;
  RunComparison& comparison_;
  ChangeRows* changes_;
  OrderNotice orderNotice_;
};

}  // namespace marrowby::host
