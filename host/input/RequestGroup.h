#pragma once
// The mode a JSON request names, read without parsing the whole request.

#include <cstddef>
#include <string>

namespace marrowby::host {

// The "Group" text of a JSON request, or "" when it has none (read only as far as needed).
// REQUIRES: json[length] is a NUL.
std::string requestGroup(const char* json, std::size_t length);
std::string requestGroup(const std::string& json);

}  // namespace marrowby::host
