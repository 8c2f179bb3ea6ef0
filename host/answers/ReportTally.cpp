#include "host/answers/ReportTally.h"

#include <unordered_set>

#include "host/answers/AnswerFields.h"

namespace marrowby::host {

namespace {

// The HRG of a record, or of an unbundled procedure, that could not be grouped.
const char* const kFailureHrg = "UZ01Z";

// Counts the errors of one record, each field and message once among its records.
void countErrors(const rapidjson::Value& record, const char* level, ModeTally& tally) {
  const rapidjson::Value* errors = memberErrors(record);
  if (errors == nullptr) return;
  std::unordered_set<std::string> seen;
  for (const rapidjson::Value& error : errors->GetArray()) {
    std::string key = std::string(level) + '\t' + memberText(error, "Field") + '\t' +
                      memberText(error, "Message");
    ErrorTally& counted = tally.errors[key];
    ++counted.errors;
    if (seen.insert(std::move(key)).second) ++counted.records;
  }
}

}  // namespace

void ModeTally::merge(const ModeTally& other) {
  for (const auto& [hrg, count] : other.hrgs) hrgs[hrg] += count;
  for (const auto& [letter, count] : other.methodFlags) methodFlags[letter] += count;
  for (const auto& [key, counted] : other.errors) {
    errors[key].errors += counted.errors;
    errors[key].records += counted.records;
  }
  for (const auto& [episodes, count] : other.episodesPerSpell) episodesPerSpell[episodes] += count;
  for (const auto& [hrg, count] : other.unbundled) unbundled[hrg] += count;
  unbundledElements += other.unbundledElements;
  unbundledFailed += other.unbundledFailed;
  flagged += other.flagged;
  for (const auto& [hrg, count] : other.spellHrgs) spellHrgs[hrg] += count;
  groupedWithFailedEpisode += other.groupedWithFailedEpisode;
}

void ValueTally::merge(const ValueTally& other) {
  records += other.records;
  grouped += other.grouped;
  failed += other.failed;
  for (const auto& [hrg, count] : other.hrgs) hrgs[hrg] += count;
}

void ReportTally::add(const rapidjson::Value& answer, const std::string& mode, const std::string* byValue) {
  auto episodes = answer.FindMember("Episodes");
  if (episodes == answer.MemberEnd() || !episodes->value.IsArray()) return;
  ModeTally& tally = modes[mode];
  ValueTally* value = byValue != nullptr ? &this->byValue[*byValue] : nullptr;
  countErrors(answer, "spell", tally);
  ++tally.episodesPerSpell[episodes->value.Size()];
  const std::string spellHrg = memberText(answer, "HRG");
  const bool spellGrouped = memberSuccess(answer);
  if (!spellHrg.empty() && spellGrouped) {
    ++tally.spellHrgs[spellHrg];
    if (value != nullptr) ++value->hrgs[spellHrg];
  }
  bool episodeFailed = false;
  for (const rapidjson::Value& episode : episodes->value.GetArray()) {
    if (!episode.IsObject()) continue;
    const bool grouped = memberSuccess(episode);
    episodeFailed = episodeFailed || !grouped;
    const std::string hrg = memberText(episode, "HRG");
    if (!hrg.empty() && grouped) {
      ++tally.hrgs[hrg];
      if (value != nullptr && spellHrg.empty()) ++value->hrgs[hrg];
    }
    if (value != nullptr) {
      ++value->records;
      ++(grouped ? value->grouped : value->failed);
    }
    const std::string letter = memberText(episode, "GroupingMethodFlag");
    if (!letter.empty()) ++tally.methodFlags[letter];
    if (memberText(episode, "Flag") == "F") ++tally.flagged;
    countErrors(episode, "episode", tally);
    auto unbundled = episode.FindMember("UnbundledHRG");
    if (unbundled != episode.MemberEnd() && unbundled->value.IsArray()) {
      for (const rapidjson::Value& element : unbundled->value.GetArray()) {
        if (!element.IsString()) continue;
        const std::string text(element.GetString(), element.GetStringLength());
        const std::string hrg = text.substr(0, text.find('*'));
        if (hrg == kFailureHrg) {
          ++tally.unbundledFailed;
        } else {
          ++tally.unbundled[hrg];
        }
        ++tally.unbundledElements;
      }
    }
  }
  if (spellGrouped && episodeFailed) ++tally.groupedWithFailedEpisode;
}

void ReportTally::merge(const ReportTally& other) {
  for (const auto& [mode, tally] : other.modes) modes[mode].merge(tally);
  for (const auto& [value, tally] : other.byValue) byValue[value].merge(tally);
}

}  // namespace marrowby::host
