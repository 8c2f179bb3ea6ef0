#pragma once
// What every mode shares about a record that cannot be grouped, and the longest spell.

#include <string_view>

namespace marrowby {

// The "HRG" of a record that cannot be grouped, and its "GroupingMethodFlag" where a mode writes one.
inline constexpr std::string_view kUngroupedHrg{"UZ01Z"};
inline constexpr std::string_view kUngroupedFlag{"U"};

// The most episodes a spell (or a request of daily records) holds.
inline constexpr int kMaxSpellEpisodes = 87;

}  // namespace marrowby
