#include "host/answers/RunVerdict.h"

#include <cstdio>

namespace marrowby::host {

namespace {

constexpr std::size_t kErrorsNamed = 3;

std::string number(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace

Status judgeRun(const GroupSummary& s, std::optional<double> maxFailedPercent) {
  if (s.episodesGrouped == 0 && s.episodesRead > 0) {
    return Status::Error("no episode was grouped (" + std::to_string(s.episodesRead) + " read, " +
                         std::to_string(s.episodesFailed) + " failed)");
  }
  if (s.episodesGrouped == 0 && s.malformedRecords > 0) {
    return Status::Error("no record could be sent (" + std::to_string(s.malformedRecords) +
                         " malformed, named above)");
  }
  // Compared as products, so that 1 failed of 10 is not more than 10%.
  if (maxFailedPercent && s.episodesRead > 0 &&
      static_cast<double>(s.episodesFailed) * 100.0 > *maxFailedPercent * static_cast<double>(s.episodesRead)) {
    const double share = 100.0 * static_cast<double>(s.episodesFailed) / static_cast<double>(s.episodesRead);
    const std::string allowed = number("%g", *maxFailedPercent);
    // As many digits as it takes for the share not to read as the limit (12.73% over 12.7%).
    std::string shown = number("%.3g", share);
    for (const char* format : {"%.4g", "%.5g", "%.6g", "%.9g"}) {
      if (shown != allowed) break;
      shown = number(format, share);
    }
    return Status::Error(std::to_string(s.episodesFailed) + " of " + std::to_string(s.episodesRead) +
                         " episodes failed (" + shown + "%), more than the " + allowed + "% allowed");
  }
  return Status::Ok();
}

std::string failedRunText(const Status& verdict, const GroupSummary& summary) {
  std::string text = "  run failed: " + verdict.message() + "\n";
  const auto errors = errorsByFrequency(summary);
  if (errors.empty()) return text;
  text += "  most frequent errors:\n";
  for (std::size_t i = 0; i < errors.size() && i < kErrorsNamed; ++i) {
    char count[64];
    std::snprintf(count, sizeof count, "    %8llu  ", static_cast<unsigned long long>(errors[i].second));
    text += count + errors[i].first.field + ": " + errors[i].first.message + "\n";
  }
  return text;
}

}  // namespace marrowby::host
