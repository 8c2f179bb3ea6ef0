#pragma once
// What one paediatric request carries from day to day. Lives on the stack of one Process call, so
// requests stay independent of each other and of the threads that serve them.

namespace marrowby {

struct PccCounters {
  int daysWith13 = 0;  // earlier days that retained an activity code "13"
  int streak52 = 0;    // consecutive grouped days with "HRG" "XB06Z" and dominant code "52"
  int streak53 = 0;    // the same for dominant code "53"
};

}  // namespace marrowby
