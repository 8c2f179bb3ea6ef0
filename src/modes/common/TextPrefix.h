#pragma once
// Prefix tests on HRG and error-code texts ("begins with U", "begins with UZ").

#include <string_view>

namespace marrowby {

inline bool beginsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace marrowby
