#pragma once
// The counted HRG text of day-counted unbundled activity: the HRG, "*", and the day count as the
// record gives it ("AB12C" with "3" gives "AB12C*3").

#include <string>
#include <string_view>

namespace marrowby {

inline std::string countedHrg(std::string_view hrg, std::string_view count) {
  std::string text;
  text.reserve(hrg.size() + 1 + count.size());
  text.append(hrg).append(1, '*').append(count);
  return text;
}

}  // namespace marrowby
