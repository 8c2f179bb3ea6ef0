#pragma once
// The counts that "marrowby group" reports at the end: spells and episodes read, grouped and
// failed (in all and per mode), HRGs and errors by frequency, records not sent, throughput. The
// figures are plain data, for the texts below and for any report built from them.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/plugin/TableSetIdentity.h"

namespace marrowby::host {

// The answers of one mode (or of all modes).
struct ModeCounts {
  std::uint64_t spellsRead = 0;
  std::uint64_t spellsGrouped = 0;  // the response said "Success": true
  std::uint64_t spellsFailed = 0;
  std::uint64_t episodesRead = 0;
  std::uint64_t episodesGrouped = 0;
  std::uint64_t episodesFailed = 0;
  // Episodes that say "Success": true but carry no "HRG".
  std::uint64_t groupedWithoutHrg = 0;
  // Episodes that say "Success": false with no error of their own nor of their spell.
  std::uint64_t failedWithoutError = 0;
  // Spells with at least one episode that says "Success": false. A mode whose spell success rests
  // on the spell's own errors alone (neonatal critical care) counts such spells as grouped.
  std::uint64_t spellsWithFailedEpisode = 0;

  void merge(const ModeCounts& other);
};

// An error as the summary counts it: its field and its message.
struct ErrorKey {
  std::string field;
  std::string message;
  bool operator==(const ErrorKey& other) const { return field == other.field && message == other.message; }
};
struct ErrorKeyHash {
  std::size_t operator()(const ErrorKey& key) const;
};

// The counts it inherits are those of all modes together.
struct GroupSummary : ModeCounts {
  std::map<std::string, ModeCounts> modes;  // by the "Group" of the request
  std::uint64_t malformedRecords = 0;   // lines or rows that could not be sent
  // Of those, the records whose request was longer than --max-request.
  std::uint64_t tooLongRecords = 0;
  // Records whose "Group" names no mode of the plug-in: counted in the totals, under no mode.
  std::uint64_t unknownModeRecords = 0;
  std::uint64_t rowsMissingRequired = 0;  // CSV rows without a field the schema says is required
  // CSV spells whose SpellId came back after another spell had started, grouped on their own.
  std::uint64_t spellsSplit = 0;
  std::unordered_map<std::string, std::uint64_t> hrgs;  // episode "HRG" values
  std::unordered_map<ErrorKey, std::uint64_t, ErrorKeyHash> errors;  // spell and episode errors

  void merge(const GroupSummary& other);
};

// What is known only at the end of the run.
struct RunFacts {
  std::string input;
  std::string dataFolder;
  // The table set's name, folder and SHA256SUMS digest; written when its folder is known.
  TableSetIdentity tables;
  unsigned threads = 1;
  double seconds = 0;
};

// The errors counted, most frequent first; equal counts by field, then message.
std::vector<std::pair<ErrorKey, std::uint64_t>> errorsByFrequency(const GroupSummary& summary);

// The summary as readable text (for standard error) and as a JSON document.
std::string summaryText(const GroupSummary& summary, const RunFacts& facts);
std::string summaryJson(const GroupSummary& summary, const RunFacts& facts);

}  // namespace marrowby::host
