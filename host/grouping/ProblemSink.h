#pragma once
// Lists the problems of the input on standard error as the batches come, in input order: each
// record that could not be sent or came with a warning, one line each up to a bound (the rest are
// counted), and once per mode the output fields that the CSV columns lack.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "host/grouping/ProgressSink.h"
#include "host/grouping/RecordSink.h"

namespace marrowby::host {

class ProblemSink final : public RecordSink {
 public:
  // progress, when given, is erased before a problem is printed.
  // REQUIRES: settings and progress outlive the sink.
  ProblemSink(const RecordGroupingSettings& settings, ProgressSink* progress)
      : settings_(settings), progress_(progress) {}
  void takeRecords(RecordBatch& batch) override;
  // Says how many problems were not listed, when any were not.
  void finish();

 private:
  const RecordGroupingSettings& settings_;
  ProgressSink* progress_;
  std::uint64_t problems_ = 0;
  std::set<std::string> namedModes_;
};

}  // namespace marrowby::host
