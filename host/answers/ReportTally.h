#pragma once
// The figures of the grouping report that the closing summary does not keep, per mode: HRGs,
// errors by field and message with the records they affect, grouping method flags, episodes per
// spell and unbundled HRGs. Each worker fills its own tally; the tallies are merged at the end.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

namespace marrowby::host {

struct ErrorTally {
  std::uint64_t errors = 0;   // occurrences
  std::uint64_t records = 0;  // records (episodes, or spells for spell errors) carrying it
};

struct ModeTally {
  std::unordered_map<std::string, std::uint64_t> hrgs;         // episode "HRG"
  std::unordered_map<std::string, std::uint64_t> methodFlags;  // episode "GroupingMethodFlag"
  // "level\tField\tMessage" (level "spell" or "episode").
  std::unordered_map<std::string, ErrorTally> errors;
  std::map<std::uint64_t, std::uint64_t> episodesPerSpell;
  // The HRG of each episode "UnbundledHRG" element, without a "*days" count.
  std::unordered_map<std::string, std::uint64_t> unbundled;
  std::uint64_t unbundledElements = 0;
  // Episodes whose day counts do not fit their period (adult critical care "Flag" "F").
  std::uint64_t flagged = 0;

  void merge(const ModeTally& other);
};

struct ReportTally {
  std::map<std::string, ModeTally> modes;  // by the "Group" of the request

  // Counts one grouping answer of a request of mode.
  void add(const rapidjson::Value& answer, const std::string& mode);
  void merge(const ReportTally& other);
};

}  // namespace marrowby::host
