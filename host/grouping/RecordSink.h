#pragma once
// A BatchSink of the record batches of a grouping run: each takes the batches in input order, on
// the engine's consumer thread, and does one thing with them (write, list, count, show progress).

#include <vector>

#include "host/grouping/GroupingEngine.h"
#include "host/grouping/RecordBatch.h"

namespace marrowby::host {

class RecordSink : public BatchSink {
 public:
  // REQUIRES: every batch of the engine is a RecordBatch.
  void take(GroupingBatch& batch) final { takeRecords(static_cast<RecordBatch&>(batch)); }
  virtual void takeRecords(RecordBatch& batch) = 0;
};

// Hands every batch to each sink in turn, then lets the batch give back what a long request made
// it hold. REQUIRES: the sinks outlive the chain.
class SinkChain final : public RecordSink {
 public:
  explicit SinkChain(std::vector<RecordSink*> sinks) : sinks_(std::move(sinks)) {}
  void takeRecords(RecordBatch& batch) override {
    for (RecordSink* sink : sinks_) sink->takeRecords(batch);
    batch.releaseLong();
  }

 private:
  std::vector<RecordSink*> sinks_;
};

}  // namespace marrowby::host
