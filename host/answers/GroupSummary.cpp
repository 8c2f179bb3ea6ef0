#include "host/answers/GroupSummary.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace marrowby::host {

namespace {

constexpr std::size_t kTopHrgs = 10;

template <typename Key>
using Counted = std::vector<std::pair<Key, std::uint64_t>>;

bool before(const std::string& a, const std::string& b) { return a < b; }
bool before(const ErrorKey& a, const ErrorKey& b) {
  return a.field != b.field ? a.field < b.field : a.message < b.message;
}

// Most frequent first; equal counts in text order, so that the report is stable.
template <typename Map>
Counted<typename Map::key_type> byFrequency(const Map& counts) {
  Counted<typename Map::key_type> sorted(counts.begin(), counts.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : before(a.first, b.first);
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

std::size_t ErrorKeyHash::operator()(const ErrorKey& key) const {
  return std::hash<std::string>()(key.field) * 31 + std::hash<std::string>()(key.message);
}

std::vector<std::pair<ErrorKey, std::uint64_t>> errorsByFrequency(const GroupSummary& summary) {
  return byFrequency(summary.errors);
}

void ModeCounts::merge(const ModeCounts& other) {
  spellsRead += other.spellsRead;
  spellsGrouped += other.spellsGrouped;
  spellsFailed += other.spellsFailed;
  episodesRead += other.episodesRead;
  episodesGrouped += other.episodesGrouped;
  episodesFailed += other.episodesFailed;
  groupedWithoutHrg += other.groupedWithoutHrg;
  failedWithoutError += other.failedWithoutError;
  spellsWithFailedEpisode += other.spellsWithFailedEpisode;
}

void GroupSummary::merge(const GroupSummary& other) {
  ModeCounts::merge(other);
  malformedRecords += other.malformedRecords;
  unknownModeRecords += other.unknownModeRecords;
  tooLongRecords += other.tooLongRecords;
  rowsMissingRequired += other.rowsMissingRequired;
  spellsSplit += other.spellsSplit;
  for (const auto& [mode, counts] : other.modes) modes[mode].merge(counts);
  for (const auto& [hrg, count] : other.hrgs) hrgs[hrg] += count;
  for (const auto& [key, count] : other.errors) errors[key] += count;
}

std::string summaryText(const GroupSummary& s, const RunFacts& facts) {
  std::string text;
  text += "Grouped " + facts.input + "\n";
  text += "  spells:    " + std::to_string(s.spellsRead) + " read, " + std::to_string(s.spellsGrouped) +
          " grouped, " + std::to_string(s.spellsFailed) + " failed\n";
  text += "  episodes:  " + std::to_string(s.episodesRead) + " read, " +
          std::to_string(s.episodesGrouped) + " grouped, " + std::to_string(s.episodesFailed) +
          " failed\n";
  if (s.tooLongRecords > 0) {
    text += "  not sent: " + std::to_string(s.malformedRecords) + " records (" +
            std::to_string(s.malformedRecords - s.tooLongRecords) + " malformed, " +
            std::to_string(s.tooLongRecords) + " longer than --max-request; see above)\n";
  } else if (s.malformedRecords > 0) {
    text += "  malformed: " + std::to_string(s.malformedRecords) + " records not sent (see above)\n";
  }
  if (s.unknownModeRecords > 0) {
    text += "  unknown mode: " + std::to_string(s.unknownModeRecords) + " records (see above)\n";
  }
  if (s.rowsMissingRequired > 0) {
    text += "  rows missing a required field: " + std::to_string(s.rowsMissingRequired) + "\n";
  }
  if (s.spellsSplit > 0) {
    text += "  spells split: " + std::to_string(s.spellsSplit) +
            " came back after another spell had started and were grouped on their own (see above)\n";
  }
  if (!s.modes.empty()) {
    text += "  by mode:  episodes   grouped    failed   grouped without HRG   failed without error"
            "   spells with a failed episode\n";
    for (const auto& [mode, counts] : s.modes) {
      if (counts.spellsRead == 0) continue;  // only requests that got no grouping answer
      char line[192];
      std::snprintf(line, sizeof line, "    %-5s %9llu %9llu %9llu %21llu %22llu %30llu\n",
                    mode.empty() ? "?" : mode.c_str(),
                    static_cast<unsigned long long>(counts.episodesRead),
                    static_cast<unsigned long long>(counts.episodesGrouped),
                    static_cast<unsigned long long>(counts.episodesFailed),
                    static_cast<unsigned long long>(counts.groupedWithoutHrg),
                    static_cast<unsigned long long>(counts.failedWithoutError),
                    static_cast<unsigned long long>(counts.spellsWithFailedEpisode));
      text += line;
    }
  }
  const auto hrgs = byFrequency(s.hrgs);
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
  const auto errors = byFrequency(s.errors);
  if (!errors.empty()) {
    text += "  errors by field and message:\n";
    for (const auto& [key, count] : errors) {
      char line[64];
      std::snprintf(line, sizeof line, "    %8llu  ", static_cast<unsigned long long>(count));
      text += line + key.field + ": " + key.message + "\n";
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
  auto string = [&writer](const std::string& text) {
    writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
  };
  writer.StartObject();
  writer.Key("input");
  writer.String(facts.input.c_str(), static_cast<rapidjson::SizeType>(facts.input.size()));
  writer.Key("dataFolder");
  writer.String(facts.dataFolder.c_str(), static_cast<rapidjson::SizeType>(facts.dataFolder.size()));
  if (!facts.tables.folder.empty()) {
    writer.Key("tables");
    writer.StartObject();
    writer.Key("name");
    string(facts.tables.name);
    writer.Key("folder");
    string(facts.tables.folder);
    writer.Key("sha256sums");
    if (facts.tables.sumsDigest.empty()) {
      writer.Null();
    } else {
      string(facts.tables.sumsDigest);
    }
    writer.EndObject();
  }
  // The members of one ModeCounts, in the object being written.
  auto modeCounts = [&](const ModeCounts& m) {
    counts("spells", m.spellsRead, m.spellsGrouped, m.spellsFailed);
    counts("episodes", m.episodesRead, m.episodesGrouped, m.episodesFailed);
    writer.Key("groupedWithoutHrg");
    writer.Uint64(m.groupedWithoutHrg);
    writer.Key("failedWithoutError");
    writer.Uint64(m.failedWithoutError);
    writer.Key("spellsWithFailedEpisode");
    writer.Uint64(m.spellsWithFailedEpisode);
  };
  modeCounts(s);
  writer.Key("modes");
  writer.StartObject();
  for (const auto& [mode, m] : s.modes) {
    if (m.spellsRead == 0) continue;
    string(mode);
    writer.StartObject();
    modeCounts(m);
    writer.EndObject();
  }
  writer.EndObject();
  writer.Key("malformedRecords");
  writer.Uint64(s.malformedRecords);
  if (s.tooLongRecords > 0) {
    writer.Key("tooLongRecords");
    writer.Uint64(s.tooLongRecords);
  }
  if (s.unknownModeRecords > 0) {
    writer.Key("unknownModeRecords");
    writer.Uint64(s.unknownModeRecords);
  }
  writer.Key("rowsMissingRequired");
  writer.Uint64(s.rowsMissingRequired);
  writer.Key("spellsSplit");
  writer.Uint64(s.spellsSplit);
  // An array of entries by frequency, each its key's members and its "count".
  auto ranked = [&writer](const char* key, const auto& entries, auto writeKey) {
    writer.Key(key);
    writer.StartArray();
    for (const auto& [entry, count] : entries) {
      writer.StartObject();
      writeKey(entry);
      writer.Key("count");
      writer.Uint64(count);
      writer.EndObject();
    }
    writer.EndArray();
  };
  ranked("hrgs", byFrequency(s.hrgs), [&](const std::string& hrg) {
    writer.Key("hrg");
    string(hrg);
  });
  ranked("errors", byFrequency(s.errors), [&](const ErrorKey& error) {
    writer.Key("field");
    string(error.field);
    writer.Key("message");
    string(error.message);
  });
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

}  // namespace marrowby::host
