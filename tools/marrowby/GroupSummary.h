#pragma once
// The counts that "marrowby group" reports at the end: spells and episodes read, grouped and
// failed, HRGs and error messages by frequency, malformed records, throughput.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace marrowby::cli {

struct GroupSummary {
  std::uint64_t spellsRead = 0;
  std::uint64_t spellsGrouped = 0;  // the response said "Success": true
  std::uint64_t spellsFailed = 0;
  std::uint64_t episodesRead = 0;
  std::uint64_t episodesGrouped = 0;
  std::uint64_t episodesFailed = 0;
  std::uint64_t malformedRecords = 0;   // lines or rows that could not be sent
  std::uint64_t rowsMissingRequired = 0;  // CSV rows without a field the schema says is required
  std::unordered_map<std::string, std::uint64_t> hrgs;    // episode "HRG" values
  std::unordered_map<std::string, std::uint64_t> errors;  // error "Message" texts, spell and episode

  void merge(const GroupSummary& other);
};

// What is known only at the end of the run.
struct RunFacts {
  std::string input;
  std::string dataFolder;
  unsigned threads = 1;
  double seconds = 0;
};

// The summary as readable text (for standard error) and as a JSON document.
std::string summaryText(const GroupSummary& summary, const RunFacts& facts);
std::string summaryJson(const GroupSummary& summary, const RunFacts& facts);

}  // namespace marrowby::cli
