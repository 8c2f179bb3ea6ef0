#include "host/output/ResponseOutput.h"

#include <algorithm>

#include "host/answers/AnswerFields.h"
#include "host/answers/ResponseCounts.h"
#include "host/input/CsvReader.h"
#include "host/output/LongOutputs.h"

namespace marrowby::host {

namespace {

std::string text(const rapidjson::Value& object, const char* name) { return memberText(object, name); }

bool flag(const rapidjson::Value& object) { return memberSuccess(object); }

// A field of a record as one cell: a text as it is, a list joined with ';'.
std::string cell(const rapidjson::Value& object, const std::string& name) {
  auto member = object.FindMember(rapidjson::StringRef(name.c_str(), name.size()));
  return member == object.MemberEnd() ? std::string() : valueText(member->value);
}

// Counts the errors of an "Errors" member by field and message and joins them into one cell.
std::string errors(const rapidjson::Value& object, GroupSummary& summary) {
  std::string joined;
  auto member = object.FindMember("Errors");
  if (member == object.MemberEnd() || !member->value.IsArray()) return joined;
  for (const rapidjson::Value& error : member->value.GetArray()) {
    ++summary.errors[ErrorKey{text(error, "Field"), text(error, "Message")}];
    if (!joined.empty()) joined += "; ";
    joined += errorText(error);
  }
  return joined;
}

// Adds the fields other than "Id" and "Errors" that names lacks, in order.
void addFields(const std::vector<SchemaField>& fields, std::vector<std::string>& names) {
  for (const SchemaField& field : fields) {
    if (field.name == "Id" || field.name == "Errors") continue;
    if (std::find(names.begin(), names.end(), field.name) == names.end()) names.push_back(field.name);
  }
}

}  // namespace

CsvOutputShape::CsvOutputShape(const SchemaMode* mode, char delimiter)
    : CsvOutputShape(std::vector<const SchemaMode*>{mode}, delimiter) {}

CsvOutputShape::CsvOutputShape(const std::vector<const SchemaMode*>& modes, char delimiter)
    : delimiter_(delimiter) {
  std::vector<const SchemaMode*> made;
  for (const SchemaMode* mode : modes) {
    if (mode == nullptr || std::find(made.begin(), made.end(), mode) != made.end()) continue;
    made.push_back(mode);
    addFields(mode->outputEpisode, episodeFields_);
    addFields(mode->outputSpell, spellFields_);
  }
  groupColumn_ = made.size() > 1;
}

std::string CsvOutputShape::missingFields(const SchemaMode& mode) const {
  std::vector<std::string> episode = episodeFields_;
  std::vector<std::string> spell = spellFields_;
  addFields(mode.outputEpisode, episode);
  addFields(mode.outputSpell, spell);
  std::string missing;
  for (std::size_t i = episodeFields_.size(); i < episode.size(); ++i) {
    missing += (missing.empty() ? "" : ", ") + episode[i];
  }
  for (std::size_t i = spellFields_.size(); i < spell.size(); ++i) {
    missing += (missing.empty() ? "spell " : ", spell ") + spell[i];
  }
  return missing;
}

std::string CsvOutputShape::episodeHeader() const {
  const char d = delimiter_;
  std::string line = std::string("SpellId") + d + "Id" + d;
  if (groupColumn_) line += std::string("Group") + d;
  for (const std::string& name : kept_) {
    appendCsvField(line, name, d, cells_);
    line += d;
  }
  line += "Success";
  for (const std::string& field : episodeFields_) {
    line += d;
    appendCsvField(line, field, d, cells_);
  }
  if (defaulted_) line += d + std::string("Defaulted");
  return line + d + "Errors" + d + "SpellErrors\n";
}

std::string CsvOutputShape::spellHeader() const {
  const char d = delimiter_;
  std::string line = std::string("SpellId") + d;
  if (groupColumn_) line += std::string("Group") + d;
  for (const std::string& name : kept_) {
    appendCsvField(line, name, d, cells_);
    line += d;
  }
  line += "Success";
  for (const std::string& field : spellFields_) {
    line += d;
    appendCsvField(line, field, d, cells_);
  }
  return line + d + "Errors\n";
}

std::string errorText(const rapidjson::Value& error) {
  std::string result = text(error, "Field");
  const std::string index = text(error, "Index");
  if (!index.empty()) result += "[" + index + "]";
  result += ": " + text(error, "Message");
  const std::string value = text(error, "Value");
  if (!value.empty()) result += " (" + value + ")";
  return result;
}

bool digestResponse(char* responseText, std::size_t length, const ResponseSinks& sinks,
                    GroupSummary& summary, rapidjson::MemoryPoolAllocator<>& pool,
                    ModeCounts* modeCounts) {
  if (sinks.jsonLines != nullptr) {
    sinks.jsonLines->append(responseText, length);
    *sinks.jsonLines += '\n';
  }
  if (responseText[length] != '\0') return false;
  const bool onlyCounts = sinks.episodeRows == nullptr && sinks.spellRows == nullptr &&
                          sinks.unbundledRows == nullptr && sinks.errorRows == nullptr &&
                          sinks.tally == nullptr && sinks.visitor == nullptr;
  if (onlyCounts) return countResponse(responseText, summary, modeCounts);
  pool.Clear();
  rapidjson::Document scratch(&pool);
  scratch.ParseInsitu(responseText);
  if (scratch.HasParseError() || !scratch.IsObject()) return false;
  auto episodes = scratch.FindMember("Episodes");
  if (episodes == scratch.MemberEnd() || !episodes->value.IsArray()) return false;
  if (sinks.unbundledRows != nullptr || sinks.errorRows != nullptr) {
    appendLongRows(scratch, sinks.unbundledRows, sinks.errorRows,
                   sinks.shape != nullptr ? sinks.shape->delimiter() : sinks.delimiter, sinks.cells);
  }
  static const std::string kNoMode;
  const std::string& requestMode = sinks.requestMode != nullptr ? *sinks.requestMode : kNoMode;
  const bool groupColumn = sinks.shape != nullptr && sinks.shape->groupColumn();
  if (sinks.tally != nullptr) sinks.tally->add(scratch, requestMode, sinks.tallyBy);

  ModeCounts ignored;
  ModeCounts& byMode = modeCounts != nullptr ? *modeCounts : ignored;
  // Every count goes to the totals and to the answer's mode.
  auto count = [&summary, &byMode](std::uint64_t ModeCounts::*field) {
    ++(summary.*field);
    ++(byMode.*field);
  };
  const bool spellSuccess = flag(scratch);
  count(&ModeCounts::spellsRead);
  count(spellSuccess ? &ModeCounts::spellsGrouped : &ModeCounts::spellsFailed);
  std::string spellId = text(scratch, "Id");
  if (spellId.empty() && sinks.requestSpellId != nullptr) spellId = *sinks.requestSpellId;
  const std::string spellErrors = errors(scratch, summary);
  const char d = sinks.shape != nullptr ? sinks.shape->delimiter() : ',';
  const CsvCells cells = sinks.cells;
  const std::size_t keptCount = sinks.shape != nullptr ? sinks.shape->kept().size() : 0;
  // The kept cells of the request's row-th row, each followed by the delimiter.
  auto appendKept = [&sinks, keptCount, d, cells](std::string& row, std::size_t index) {
    for (std::size_t k = 0; k < keptCount; ++k) {
      const std::size_t at = index * keptCount + k;
      if (sinks.keptCells != nullptr && at < sinks.keptCells->size()) {
        appendCsvField(row, (*sinks.keptCells)[at], d, cells);
      }
      row += d;
    }
  };
  const bool defaultedColumn = sinks.shape != nullptr && sinks.shape->defaulted();
  // The episodes that failed, by Id (or position), for a spell that failed only through them.
  std::string failedEpisodes;

  bool episodeFailed = false;
  std::size_t position = 0;
  for (const rapidjson::Value& episode : episodes->value.GetArray()) {
    ++position;
    if (!episode.IsObject()) continue;
    const bool success = flag(episode);
    episodeFailed = episodeFailed || !success;
    count(&ModeCounts::episodesRead);
    count(success ? &ModeCounts::episodesGrouped : &ModeCounts::episodesFailed);
    const std::string hrg = text(episode, "HRG");
    if (!hrg.empty()) {
      ++summary.hrgs[hrg];
    } else if (success) {
      count(&ModeCounts::groupedWithoutHrg);
    }
    const std::string episodeErrors = errors(episode, summary);
    if (!success && episodeErrors.empty() && spellErrors.empty()) count(&ModeCounts::failedWithoutError);
    if (!success && sinks.spellRows != nullptr) {
      const std::string id = text(episode, "Id");
      failedEpisodes += (failedEpisodes.empty() ? "" : ", ") + (id.empty() ? "#" + std::to_string(position) : id);
    }
    if (sinks.episodeRows != nullptr && sinks.shape != nullptr) {
      std::string& row = *sinks.episodeRows;
      appendCsvField(row, spellId, d, cells);
      row += d;
      appendCsvField(row, text(episode, "Id"), d, cells);
      row += d;
      if (groupColumn) {
        appendCsvField(row, requestMode, d, cells);
        row += d;
      }
      appendKept(row, position - 1);
      row += success ? "true" : "false";
      for (const std::string& field : sinks.shape->episodeFields()) {
        row += d;
        appendCsvField(row, cell(episode, field), d, cells);
      }
      if (defaultedColumn) {
        row += d;
        if (sinks.defaulted != nullptr && position - 1 < sinks.defaulted->size()) {
          appendCsvField(row, (*sinks.defaulted)[position - 1], d, cells);
        }
      }
      row += d;
      appendCsvField(row, episodeErrors, d, cells);
      row += d;
      appendCsvField(row, spellErrors, d, cells);
      row += '\n';
    }
  }
  if (episodeFailed) count(&ModeCounts::spellsWithFailedEpisode);
  if (sinks.spellRows != nullptr && sinks.shape != nullptr) {
    std::string& row = *sinks.spellRows;
    appendCsvField(row, spellId, d, cells);
    row += d;
    if (groupColumn) {
      appendCsvField(row, requestMode, d, cells);
      row += d;
    }
    appendKept(row, 0);  // the spell's first row
    row += spellSuccess ? "true" : "false";
    for (const std::string& field : sinks.shape->spellFields()) {
      row += d;
      appendCsvField(row, cell(scratch, field), d, cells);
    }
    row += d;
    if (!spellSuccess && spellErrors.empty() && !failedEpisodes.empty()) {
      appendCsvField(row, "episodes failed: " + failedEpisodes, d, cells);
    } else {
      appendCsvField(row, spellErrors, d, cells);
    }
    row += '\n';
  }
  if (sinks.visitor != nullptr) sinks.visitor->visit(scratch);
  return true;
}

}  // namespace marrowby::host
