#include "ResponseOutput.h"

#include "CsvReader.h"

namespace marrowby::cli {

namespace {

std::string text(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return std::string();
  auto member = object.FindMember(name);
  if (member == object.MemberEnd() || !member->value.IsString()) return std::string();
  return std::string(member->value.GetString(), member->value.GetStringLength());
}

bool flag(const rapidjson::Value& object) {
  auto member = object.FindMember("Success");
  return member != object.MemberEnd() && member->value.IsBool() && member->value.GetBool();
}

// A field of a record as one cell: a text as it is, a list joined with ';'.
std::string cell(const rapidjson::Value& object, const std::string& name) {
  auto member = object.FindMember(rapidjson::StringRef(name.c_str(), name.size()));
  if (member == object.MemberEnd()) return std::string();
  const rapidjson::Value& value = member->value;
  if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
  std::string joined;
  if (value.IsArray()) {
    bool first = true;
    for (const rapidjson::Value& element : value.GetArray()) {
      if (!first) joined += ';';
      first = false;
      if (element.IsString()) joined.append(element.GetString(), element.GetStringLength());
    }
  }
  return joined;
}

// Counts the messages of an "Errors" member and joins them into one cell.
std::string errors(const rapidjson::Value& object, GroupSummary& summary) {
  std::string joined;
  auto member = object.FindMember("Errors");
  if (member == object.MemberEnd() || !member->value.IsArray()) return joined;
  for (const rapidjson::Value& error : member->value.GetArray()) {
    ++summary.errors[text(error, "Message")];
    if (!joined.empty()) joined += "; ";
    joined += errorText(error);
  }
  return joined;
}

std::vector<std::string> fieldsWithoutIdAndErrors(const std::vector<SchemaField>& fields) {
  std::vector<std::string> names;
  for (const SchemaField& field : fields) {
    if (field.name != "Id" && field.name != "Errors") names.push_back(field.name);
  }
  return names;
}

}  // namespace

CsvOutputShape::CsvOutputShape(const SchemaMode* mode) {
  if (mode == nullptr) return;
  episodeFields_ = fieldsWithoutIdAndErrors(mode->outputEpisode);
  spellFields_ = fieldsWithoutIdAndErrors(mode->outputSpell);
}

std::string CsvOutputShape::episodeHeader() const {
  std::string line = "SpellId,Id,Success";
  for (const std::string& field : episodeFields_) {
    line += ',';
    appendCsvField(line, field);
  }
  return line + ",Errors,SpellErrors\n";
}

std::string CsvOutputShape::spellHeader() const {
  std::string line = "SpellId,Success";
  for (const std::string& field : spellFields_) {
    line += ',';
    appendCsvField(line, field);
  }
  return line + ",Errors\n";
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
                    GroupSummary& summary, rapidjson::MemoryPoolAllocator<>& pool) {
  if (sinks.jsonLines != nullptr) {
    sinks.jsonLines->append(responseText, length);
    *sinks.jsonLines += '\n';
  }
  pool.Clear();
  rapidjson::Document scratch(&pool);
  if (responseText[length] != '\0') return false;
  scratch.ParseInsitu(responseText);
  if (scratch.HasParseError() || !scratch.IsObject()) return false;
  auto episodes = scratch.FindMember("Episodes");
  if (episodes == scratch.MemberEnd() || !episodes->value.IsArray()) return false;

  const bool spellSuccess = flag(scratch);
  ++summary.spellsRead;
  ++(spellSuccess ? summary.spellsGrouped : summary.spellsFailed);
  const std::string spellId = text(scratch, "Id");
  const std::string spellErrors = errors(scratch, summary);

  for (const rapidjson::Value& episode : episodes->value.GetArray()) {
    if (!episode.IsObject()) continue;
    const bool success = flag(episode);
    ++summary.episodesRead;
    ++(success ? summary.episodesGrouped : summary.episodesFailed);
    const std::string hrg = text(episode, "HRG");
    if (!hrg.empty()) ++summary.hrgs[hrg];
    const std::string episodeErrors = errors(episode, summary);
    if (sinks.episodeRows != nullptr && sinks.shape != nullptr) {
      std::string& row = *sinks.episodeRows;
      appendCsvField(row, spellId);
      row += ',';
      appendCsvField(row, text(episode, "Id"));
      row += success ? ",true" : ",false";
      for (const std::string& field : sinks.shape->episodeFields()) {
        row += ',';
        appendCsvField(row, cell(episode, field));
      }
      row += ',';
      appendCsvField(row, episodeErrors);
      row += ',';
      appendCsvField(row, spellErrors);
      row += '\n';
    }
  }
  if (sinks.spellRows != nullptr && sinks.shape != nullptr) {
    std::string& row = *sinks.spellRows;
    appendCsvField(row, spellId);
    row += spellSuccess ? ",true" : ",false";
    for (const std::string& field : sinks.shape->spellFields()) {
      row += ',';
      appendCsvField(row, cell(scratch, field));
    }
    row += ',';
    appendCsvField(row, spellErrors);
    row += '\n';
  }
  if (sinks.visitor != nullptr) sinks.visitor->visit(scratch);
  return true;
}

}  // namespace marrowby::cli
