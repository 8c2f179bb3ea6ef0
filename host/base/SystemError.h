#pragma once
// The system's reasons for failed calls, in the words of this tool's messages.

#include <string>

namespace marrowby::host {

// The system's reason for an error number ("no such file or folder", "permission denied").
std::string reasonOf(int error);

}  // namespace marrowby::host
