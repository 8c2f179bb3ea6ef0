#pragma once
// The initial Blowfish key-schedule state: the hexadecimal digits of pi.

#include <cstdint>

namespace marrowby {

extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];

}  // namespace marrowby
