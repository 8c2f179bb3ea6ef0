#pragma once
// Derives an episode's durations: "EpiDurValue" keeps the stated "EpiDur", which becomes the net
// stay (less critical-care, rehabilitation and palliative-care days, never negative); "EpiDurArray"
// gets the four day counts; "ReportingEpiDur" counts a zero-day ordinary admission as one day.

#include "model/Record.h"

namespace marrowby {

class DurationStep {
 public:
  // Always true. "EpiDur" and the three day counts are created empty when absent.
  bool run(Record& episode) const;
};

}  // namespace marrowby
