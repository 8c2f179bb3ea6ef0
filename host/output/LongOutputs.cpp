#include "host/output/LongOutputs.h"

#include "host/answers/AnswerFields.h"
#include "host/input/CsvReader.h"

namespace marrowby::host {

namespace {

void appendRow(std::string& out, std::initializer_list<std::string> row, char delimiter,
               CsvCells cells = CsvCells::Guarded) {
  bool first = true;
  for (const std::string& cell : row) {
    if (!first) out += delimiter;
    first = false;
    appendCsvField(out, cell, delimiter, cells);
  }
  out += '\n';
}

void recordRows(const rapidjson::Value& record, const std::string& spellId, const std::string& id,
                const char* level, std::string* unbundledRows, std::string* errorRows, char d,
                CsvCells cells) {
  if (unbundledRows != nullptr) {
    auto unbundled = record.FindMember("UnbundledHRG");
    if (unbundled != record.MemberEnd() && unbundled->value.IsArray()) {
      std::size_t position = 0;
      for (const rapidjson::Value& element : unbundled->value.GetArray()) {
        const std::string text = element.IsString() ? std::string(element.GetString(), element.GetStringLength()) : "";
        const std::size_t star = text.find('*');
        appendRow(*unbundledRows,
                  {spellId, id, level, std::to_string(position++), text.substr(0, star),
                   star == std::string::npos ? std::string() : text.substr(star + 1)},
                  d, cells);
      }
    }
  }
  if (errorRows != nullptr) {
    if (const rapidjson::Value* errors = memberErrors(record)) {
      for (const rapidjson::Value& error : errors->GetArray()) {
        appendRow(*errorRows,
                  {spellId, id, level, memberText(error, "Field"), memberText(error, "Index"),
                   memberText(error, "Message"), memberText(error, "Value")},
                  d, cells);
      }
    }
  }
}

}  // namespace

std::string unbundledHeader(char delimiter) {
  std::string header;
  appendRow(header, {"SpellId", "Id", "Level", "Position", "HRG", "Days"}, delimiter);
  return header;
}

std::string errorsHeader(char delimiter) {
  std::string header;
  appendRow(header, {"SpellId", "Id", "Level", "Field", "Index", "Message", "Value"}, delimiter);
  return header;
}

void appendLongRows(const rapidjson::Value& answer, std::string* unbundledRows,
                    std::string* errorRows, char delimiter, CsvCells cells) {
  const std::string spellId = memberText(answer, "Id");
  recordRows(answer, spellId, std::string(), "spell", unbundledRows, errorRows, delimiter, cells);
  auto episodes = answer.FindMember("Episodes");
  if (episodes == answer.MemberEnd() || !episodes->value.IsArray()) return;
  for (const rapidjson::Value& episode : episodes->value.GetArray()) {
    if (!episode.IsObject()) continue;
    recordRows(episode, spellId, memberText(episode, "Id"), "episode", unbundledRows, errorRows, delimiter, cells);
  }
}

}  // namespace marrowby::host
