#pragma once
// Lists the problems of the input on standard error as the batches come, in input order: each
// record that could not be sent, one line each up to a bound (the rest are counted); each record
// that came with a warning, up to a bound per kind of warning (the kind being its words without
// the SpellId and numbers it names); and once per mode the output fields that the CSV columns lack.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
  // Says how many warnings of each kind, and how many problems, were not listed, when any were not.
  void finish();

 private:
  const RecordGroupingSettings& settings_;
  ProgressSink* progress_;
  std::uint64_t problems_ = 0;
  std::vector<std::pair<std::string, std::uint64_t>> warnings_;  // kind, count: in the order met
  std::set<std::string> namedModes_;
};

}  // namespace marrowby::host
