#include "GroupSummary.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace marrowby::cli {

namespace {

constexpr std::size_t kTopHrgs = 10;

using Counted = std::vector<std::pair<std::string, std::uint64_t>>;

// Most frequent first; equal counts in text order, so that the report is stable.
Counted byFrequency(const std::unordered_map<std::string, std::uint64_t>& counts) {
  Counted sorted(counts.begin(), counts.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  return sorted;
}

double perSecond(std::uint64_t count, double seconds) {
  return seconds > 0 ? static_cast<double>(count) / seconds : 0.0;
}

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace

void GroupSummary::merge(const GroupSummary& other) {
  spellsRead += other.spellsRead;
  spellsGrouped += other.spellsGrouped;
  spellsFailed += other.spellsFailed;
  episodesRead += other.episodesRead;
  episodesGrouped += other.episodesGrouped;
  episodesFailed += other.episodesFailed;
  malformedRecords += other.malformedRecords;
  rowsMissingRequired += other.rowsMissingRequired;
  for (const auto& [hrg, count] : other.hrgs) hrgs[hrg] += count;
  for (const auto& [message, count] : other.errors) errors[message] += count;
}

std::string summaryText(const GroupSummary& s, const RunFacts& facts) {
  std::string text;
  text += "Grouped " + facts.input + "\n";
  text += "  spells:    " + std::to_string(s.spellsRead) + " read, " + std::to_string(s.spellsGrouped) +
          " grouped, " + std::to_string(s.spellsFailed) + " failed\n";
  text += "  episodes:  " + std::to_string(s.episodesRead) + " read, " +
          std::to_string(s.episodesGrouped) + " grouped, " + std::to_string(s.episodesFailed) +
          " failed\n";
  if (s.malformedRecords > 0) {
    text += "  malformed: " + std::to_string(s.malformedRecords) + " records not sent (see above)\n";
  }
  if (s.rowsMissingRequired > 0) {
    text += "  rows missing a required field: " + std::to_string(s.rowsMissingRequired) + "\n";
  }
  const Counted hrgs = byFrequency(s.hrgs);
  if (!hrgs.empty()) {
    text += "  most frequent HRGs:\n";
    for (std::size_t i = 0; i < hrgs.size() && i < kTopHrgs; ++i) {
      char line[128];
      std::snprintf(line, sizeof line, "    %8llu  %s\n",
                    static_cast<unsigned long long>(hrgs[i].second), hrgs[i].first.c_str());
      text += line;
    }
    if (hrgs.size() > kTopHrgs) {
      text += "    (" + std::to_string(hrgs.size() - kTopHrgs) + " more HRGs)\n";
    }
  }
  const Counted errors = byFrequency(s.errors);
  if (!errors.empty()) {
    text += "  errors by message:\n";
    for (const auto& [message, count] : errors) {
      char line[64];
      std::snprintf(line, sizeof line, "    %8llu  ", static_cast<unsigned long long>(count));
      text += line + message + "\n";
    }
  }
  text += "  throughput: " + std::to_string(s.episodesRead) + " episodes in " +
          format("%.3f", facts.seconds) + " s (" +
          format("%.0f", perSecond(s.episodesRead, facts.seconds)) + " episodes/s, " +
          format("%.0f", perSecond(s.spellsRead, facts.seconds)) + " spells/s) on " +
          std::to_string(facts.threads) + (facts.threads == 1 ? " thread\n" : " threads\n");
  return text;
}

std::string summaryJson(const GroupSummary& s, const RunFacts& facts) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  auto counts = [&writer](const char* key, std::uint64_t read, std::uint64_t grouped,
                          std::uint64_t failed) {
    writer.Key(key);
    writer.StartObject();
    writer.Key("read");
    writer.Uint64(read);
    writer.Key("grouped");
    writer.Uint64(grouped);
    writer.Key("failed");
    writer.Uint64(failed);
    writer.EndObject();
  };
  auto ranked = [&writer](const char* key, const char* name, const Counted& entries) {
    writer.Key(key);
    writer.StartArray();
    for (const auto& [text, count] : entries) {
      writer.StartObject();
      writer.Key(name);
      writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
      writer.Key("count");
      writer.Uint64(count);
      writer.EndObject();
    }
    writer.EndArray();
  };
  writer.StartObject();
  writer.Key("input");
  writer.String(facts.input.c_str(), static_cast<rapidjson::SizeType>(facts.input.size()));
  writer.Key("dataFolder");
  writer.String(facts.dataFolder.c_str(), static_cast<rapidjson::SizeType>(facts.dataFolder.size()));
  counts("spells", s.spellsRead, s.spellsGrouped, s.spellsFailed);
  counts("episodes", s.episodesRead, s.episodesGrouped, s.episodesFailed);
  writer.Key("malformedRecords");
  writer.Uint64(s.malformedRecords);
  writer.Key("rowsMissingRequired");
  writer.Uint64(s.rowsMissingRequired);
  ranked("hrgs", "hrg", byFrequency(s.hrgs));
  ranked("errors", "message", byFrequency(s.errors));
  writer.Key("seconds");
  writer.Double(facts.seconds);
  writer.Key("episodesPerSecond");
  writer.Double(perSecond(s.episodesRead, facts.seconds));
  writer.Key("spellsPerSecond");
  writer.Double(perSecond(s.spellsRead, facts.seconds));
  writer.Key("threads");
  writer.Uint(facts.threads);
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace marrowby::cli
