#pragma once
// Raised by a loader when a table names a rule or list that does not exist. Hosts catch it as
// std::runtime_error through CS_Prepare.

#include <stdexcept>
#include <string>

namespace marrowby {

class TableLoadError : public std::runtime_error {
 public:
  explicit TableLoadError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace marrowby
