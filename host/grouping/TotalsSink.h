#pragma once
// Adds up the counts of every batch: the run's summary, and the figures of the grouping report.

#include "host/answers/GroupSummary.h"
#include "host/answers/ReportTally.h"
#include "host/grouping/RecordSink.h"

namespace marrowby::host {

class TotalsSink final : public RecordSink {
 public:
  void takeRecords(RecordBatch& batch) override {
    summary_.merge(batch.summary);
    tally_.merge(batch.tally);
  }
  // REQUIRES: every batch has been taken (the engine's consumer has been joined).
  const GroupSummary& summary() const { return summary_; }
  const ReportTally& tally() const { return tally_; }

 private:
  GroupSummary summary_;
  ReportTally tally_;
};

}  // namespace marrowby::host
