#pragma once
// The progress line of a run on a terminal's standard error: records so far, their rate and the
// time left, redrawn at most four times a second and erased before anything else is printed.

#include <chrono>
#include <cstdint>

#include "host/grouping/RecordSink.h"

namespace marrowby::host {

class ProgressSink final : public RecordSink {
 public:
  // inputSize is the input's bytes, 0 when unknown.
  explicit ProgressSink(std::uint64_t inputSize);
  void takeRecords(RecordBatch& batch) override;
  // Erases the line when it is shown, so that a message can be printed in its place.
  void clear();

 private:
  using Clock = std::chrono::steady_clock;
  std::uint64_t inputSize_;
  Clock::time_point start_;
  Clock::time_point last_;
  std::uint64_t episodes_ = 0;
  bool shown_ = false;
};

}  // namespace marrowby::host
