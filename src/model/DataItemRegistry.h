#pragma once
// The closed list of data items the system knows by kind, built at library initialisation and
// read-only afterwards, so lookups are safe from any number of threads.

#include <string_view>

namespace marrowby {

enum class DataItemKind : int { None = 0, Scalar = 1, Array = 2 };

class DataItemRegistry {
 public:
  // The kind of a registered name (exact, case-sensitive); None for any other name.
  static DataItemKind kindOf(std::string_view name);
  // Number of registered names (87).
  static std::size_t size();
};

}  // namespace marrowby
