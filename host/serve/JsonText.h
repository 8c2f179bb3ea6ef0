#pragma once
// Small JSON texts the server writes itself (its errors, its lists): a text as a JSON string.

#include <string>
#include <string_view>

namespace marrowby::host {

// text as a quoted JSON string, with the quote, the backslash and the control bytes escaped.
std::string jsonString(std::string_view text);

// {"error":"<message>"}
std::string jsonError(std::string_view message);

}  // namespace marrowby::host
