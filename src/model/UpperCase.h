#pragma once
// The upper-case mapping the modes apply to input codes: each byte through the C library's toupper
// in the process's current locale (the "C" locale unless the host changed it: only a to z change).

#include <cctype>
#include <string>

#include "model/Record.h"

namespace marrowby {

inline void upperCaseInPlace(std::string& text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

inline void upperCaseInPlace(TextList& texts) {
  for (std::string& text : texts) upperCaseInPlace(text);
}

}  // namespace marrowby
