#pragma once
// The order in which reports list the modes: the schema's (APC, NAC, EM, ACC, NCC, PCC, NRD),
// then any other code, then "" (a mode not known).

#include <string>

#include "marrowby/protocol.h"

namespace marrowby::host {

inline int modeRank(const std::string& mode) {
  static const char* const kOrder[] = {MARROWBY_MODE_APC, MARROWBY_MODE_NAC, MARROWBY_MODE_EM, MARROWBY_MODE_ACC,
                                       MARROWBY_MODE_NCC, MARROWBY_MODE_PCC, MARROWBY_MODE_NRD};
  for (int i = 0; i < 7; ++i) {
    if (mode == kOrder[i]) return i;
  }
  return mode.empty() ? 9 : 8;
}

}  // namespace marrowby::host
