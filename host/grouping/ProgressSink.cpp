#include "host/grouping/ProgressSink.h"

#include <cstdio>

namespace marrowby::host {

ProgressSink::ProgressSink(std::uint64_t inputSize)
    : inputSize_(inputSize), start_(Clock::now()), last_(start_) {}

void ProgressSink::clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  shown_ = false;
}

void ProgressSink::takeRecords(RecordBatch& batch) {
  episodes_ += batch.summary.episodesRead;
  const Clock::time_point now = Clock::now();
  if (now - last_ <= std::chrono::milliseconds(250)) return;
  last_ = now;
  const std::uint64_t bytesRead = batch.input.bytesRead;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(episodes_) / seconds : 0;
  char line[160];
  int n = std::snprintf(line, sizeof line, "\r\033[Kmarrowby: %llu records, %.0f records/s",
                        static_cast<unsigned long long>(episodes_), rate);
  if (inputSize_ > 0 && bytesRead > 0 && bytesRead <= inputSize_) {
    const double left =
        seconds * static_cast<double>(inputSize_ - bytesRead) / static_cast<double>(bytesRead);
    std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ", %.0f s left", left);
  }
  std::fputs(line, stderr);
  shown_ = true;
}

}  // namespace marrowby::host
