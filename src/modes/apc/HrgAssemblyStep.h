#pragma once
// Turns the five candidate HRGs into the record's "HRG" and "GroupingMethodFlag": the first
// non-empty of trauma ("M"), burn ("B"), procedure ("P"), exception ("G") and diagnosis ("D"),
// unless the record has errors or a candidate begins with "U"; a record left without an "HRG" gets
// "UZ01Z" and "U". Holds no bindings.

#include "model/Record.h"

namespace marrowby {

class HrgAssemblyStep {
 public:
  // Always true.
  bool run(Record& record) const;
};

}  // namespace marrowby
