#include "host/grouping/ProblemSink.h"

#include <cstdio>

namespace marrowby::host {

namespace {

// Problems are listed one by one up to this many; the rest only counted.
constexpr std::uint64_t kListedProblems = 50;

}  // namespace

void ProblemSink::takeRecords(RecordBatch& batch) {
  if ((!batch.problems.empty() || !batch.uncoveredModes.empty()) && progress_ != nullptr) progress_->clear();
  for (const std::string& problem : batch.problems) {
    if (problems_++ < kListedProblems) std::fputs(problem.c_str(), stderr);
  }
  for (const auto& [mode, line] : batch.uncoveredModes) {
    if (!namedModes_.insert(mode).second) continue;
    const auto missing = settings_.missingColumns.find(mode);
    const std::string message =
        "marrowby: " + settings_.inputName + ", line " + std::to_string(line) + ": " + mode +
        " records have output fields that the CSV columns lack (" + missing->second +
        "); they are not written: name the mode with --mode, group each mode on its own, or write "
        "JSON lines\n";
    std::fputs(message.c_str(), stderr);
  }
}

void ProblemSink::finish() {
  if (problems_ > kListedProblems) {
    std::fprintf(stderr, "marrowby: ... and %llu more problems in the input\n",
                 static_cast<unsigned long long>(problems_ - kListedProblems));
  }
}

}  // namespace marrowby::host
