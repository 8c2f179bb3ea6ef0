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

// The HRGs counted are those of grouped records only: a record that failed carries the failure
// HRG, which the report shows as failed, not as an HRG.
struct ModeTally {
  std::unordered_map<std::string, std::uint64_t> hrgs;         // episode "HRG", when grouped
  // The spell's own "HRG" (admitted care), when the spell was grouped.
  std::unordered_map<std::string, std::uint64_t> spellHrgs;
  std::unordered_map<std::string, std::uint64_t> methodFlags;  // episode "GroupingMethodFlag"
  // "level\tField\tMessage" (level "spell" or "episode").
  std::unordered_map<std::string, ErrorTally> errors;
  std::map<std::uint64_t, std::uint64_t> episodesPerSpell;
  // The HRG of each episode "UnbundledHRG" element, without a "*days" count.
  // The failure HRG ("UZ01Z", an unbundled procedure that cannot be grouped) is counted apart.
  std::unordered_map<std::string, std::uint64_t> unbundled;
  std::uint64_t unbundledElements = 0;  // all of them, the failures too
  std::uint64_t unbundledFailed = 0;
  // Episodes whose day counts do not fit their period (adult critical care "Flag" "F").
  std::uint64_t flagged = 0;
  // Spells that say "Success": true although one of their episodes failed.
  std::uint64_t groupedWithFailedEpisode = 0;

  void merge(const ModeTally& other);
};

// The records of the spells that share one value of an input column (--report-by).
struct ValueTally {
  std::uint64_t records = 0;  // episodes
  std::uint64_t grouped = 0;
  std::uint64_t failed = 0;
  // The HRGs the report ranks first: a spell's own HRG where the answer has one, else the HRGs
  // of its grouped episodes.
  std::unordered_map<std::string, std::uint64_t> hrgs;

  void merge(const ValueTally& other);
};

struct ReportTally {
  std::map<std::string, ModeTally> modes;  // by the "Group" of the request
  std::unordered_map<std::string, ValueTally> byValue;  // by the value of the --report-by column

  // Counts one grouping answer of a request of mode; byValue, when given, is the --report-by
  // value of the spell (of its first row).
  void add(const rapidjson::Value& answer, const std::string& mode, const std::string* byValue = nullptr);
  void merge(const ReportTally& other);
};

}  // namespace marrowby::host
