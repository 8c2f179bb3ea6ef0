#pragma once
// Writes the outputs of each batch to their files, in input order. After a write fails nothing
// more is written; the batches still in flight are only taken, so that the reader is never left
// waiting.

#include <atomic>

#include "host/grouping/RecordSink.h"
#include "host/output/OutputFile.h"

namespace marrowby::host {

// The files of a run; the answers always, the others only when open.
// REQUIRES: the files outlive the sink.
struct RunFiles {
  OutputFile& answers;
  OutputFile& spells;
  OutputFile& unbundled;
  OutputFile& errors;
};

class OutputSink final : public RecordSink {
 public:
  explicit OutputSink(const RunFiles& files) : files_(files) {}
  void takeRecords(RecordBatch& batch) override;
  // True once a write has failed (the file's problem() says why); read from any thread.
  bool failed() const { return failed_; }

 private:
  void put(OutputFile& file, const std::string& text);
  RunFiles files_;
  std::atomic<bool> failed_{false};
};

}  // namespace marrowby::host
