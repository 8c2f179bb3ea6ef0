#pragma once
// Raised when a rule condition cannot be evaluated; request processing answers it like a failed
// mode run ("Internal grouping processor error"). Never leaves the plug-in.

#include <stdexcept>
#include <string>

namespace marrowby {

class EngineError : public std::runtime_error {
 public:
  explicit EngineError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace marrowby
