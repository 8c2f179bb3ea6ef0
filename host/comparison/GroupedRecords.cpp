#include "host/comparison/GroupedRecords.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <tuple>

#include <rapidjson/document.h>

#include "host/answers/AnswerFields.h"
#include "host/output/ResponseOutput.h"

namespace marrowby::host {

namespace {

bool endsWithIgnoringCase(const std::string& name, const std::string& suffix) {
  if (name.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[name.size() - suffix.size() + i]);
    if (std::tolower(c) != suffix[i]) return false;
  }
  return true;
}

std::string joinErrors(std::string episodeErrors, const std::string& spellErrors) {
  if (spellErrors.empty()) return episodeErrors;
  if (!episodeErrors.empty()) episodeErrors += "; ";
  return episodeErrors + "spell: " + spellErrors;
}

std::string errorsOf(const rapidjson::Value& object) {
  std::string joined;
  const rapidjson::Value* errors = memberErrors(object);
  if (errors == nullptr) return joined;
  for (const rapidjson::Value& error : errors->GetArray()) {
    if (!joined.empty()) joined += "; ";
    joined += errorText(error);
  }
  return joined;
}

}  // namespace

std::string modeOfOutputFields(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (name == "SpellReportFlag" || name == "EpiCount") return "APC";
    if (name == "Calc_CC_Days") return "ACC";
    if (name == "ALT_HRG") return "NAC";
  }
  return std::string();
}

namespace {

// The delimiter of a CSV file from its first line: ',' unless the line holds none and holds ';'
// or tabs. The file is read from its start again afterwards; a stream that cannot seek gets ','.
char delimiterOfHeader(std::FILE* file) {
  const long start = std::ftell(file);
  if (start < 0) return ',';
  std::string line;
  for (int c = std::fgetc(file); c != EOF && c != '\n' && line.size() < (1u << 16); c = std::fgetc(file)) {
    line += static_cast<char>(c);
  }
  std::fseek(file, start, SEEK_SET);
  if (line.find(',') != std::string::npos) return ',';
  const auto semicolons = std::count(line.begin(), line.end(), ';');
  const auto tabs = std::count(line.begin(), line.end(), '\t');
  if (semicolons == 0 && tabs == 0) return ',';
  return semicolons >= tabs ? ';' : '\t';
}

}  // namespace

bool GroupedRecordReader::open(const std::string& path, const std::string& format,
                               const std::string& defaultMode, char delimiter, std::string& error) {
  name_ = path == "-" ? std::string("standard input") : path;
  parser_ = std::make_unique<GroupedRecordParser>(name_, defaultMode);
  if (path == "-") {
    file_ = stdin;
  } else {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      error = "cannot read " + path + ": it is a folder, not a file";
      return false;
    }
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      return false;
    }
    owned_ = true;
  }
  struct stat info {};
  if (fstat(fileno(file_), &info) == 0 && S_ISREG(info.st_mode)) {
    size_ = static_cast<std::uint64_t>(info.st_size);
  }
  if (format == "csv") {
    csv_ = true;
  } else if (format == "jsonl") {
    csv_ = false;
  } else if (endsWithIgnoringCase(path, ".csv")) {
    csv_ = true;
  } else if (endsWithIgnoringCase(path, ".jsonl") || endsWithIgnoringCase(path, ".ndjson") ||
             endsWithIgnoringCase(path, ".json")) {
    csv_ = false;
  } else {
    // An answer of the plug-in is a JSON object; a CSV output starts with its header.
    int c = std::fgetc(file_);
    while (c == ' ' || c == '\n' || c == '\r' || c == '\t') c = std::fgetc(file_);
    if (c != EOF) std::ungetc(c, file_);
    csv_ = c != '{';
  }
  if (csv_ && delimiter == 0) delimiter = owned_ ? delimiterOfHeader(file_) : ',';
  lines_ = std::make_unique<LineReader>(file_);
  if (csv_) {
    csvReader_ = std::make_unique<CsvReader>(*lines_, delimiter);
    if (!readCsvHeader()) {
      error = error_;
      return false;
    }
  }
  return true;
}

GroupedRecordReader::~GroupedRecordReader() {
  if (owned_ && file_ != nullptr) std::fclose(file_);
}

bool GroupedRecordReader::readCsvHeader() {
  std::vector<std::string> header;
  if (!csvReader_->next(header) || csvReader_->malformed()) {
    error_ = name_ + " has no CSV header line";
    return false;
  }
  if (!parser_->readHeader(std::move(header))) {
    error_ = parser_->error();
    return false;
  }
  return true;
}

bool GroupedRecordReader::next(GroupedRecord& record) {
  if (csv_) return nextCsv(record);
  while (pending_.empty()) {
    if (!nextJsonLine()) return false;
  }
  record = std::move(pending_.front());
  pending_.pop_front();
  return true;
}

bool GroupedRecordReader::nextCsv(GroupedRecord& record) {
  for (;;) {
    if (!csvReader_->next(row_)) {
      if (lines_->failed()) error_ = "reading " + name_ + " failed part way";
      return false;
    }
    const std::uint64_t line = csvReader_->lineNumber();
    if (csvReader_->malformed()) {
      error_ = name_ + ", line " + std::to_string(line) + ": a quoted field is never closed";
      return false;
    }
    if (row_.size() == 1 && row_[0].empty()) continue;
    if (!parser_->fromRow(row_, line, record)) {
      error_ = parser_->error();
      return false;
    }
    return true;
  }
}

bool GroupedRecordReader::nextJsonLine() {
  std::string line;
  for (;;) {
    if (!lines_->next(line)) {
      if (lines_->failed()) error_ = "reading " + name_ + " failed part way";
      return false;
    }
    if (line.find_first_not_of(" \t") != std::string::npos) break;
  }
  const std::uint64_t number = lines_->lineNumber();
  if (lines_->tooLong()) {
    error_ = name_ + ", line " + std::to_string(number) + ": the line is longer than " +
             std::to_string(LineReader::kMaxLineLength >> 20) + " MiB";
    return false;
  }
  if (!parser_->fromAnswer(line.c_str(), line.size(), number, pending_)) {
    error_ = parser_->error();
    return false;
  }
  return true;
}

bool GroupedRecordParser::readHeader(std::vector<std::string> header) {
  header_ = std::move(header);
  std::vector<std::string> others;
  for (std::size_t i = 0; i < header_.size(); ++i) {
    const std::string& column = header_[i];
    const int index = static_cast<int>(i);
    if (column == "SpellId") spellIdColumn_ = index;
    else if (column == "Id") idColumn_ = index;
    else if (column == "Group") groupColumn_ = index;
    else if (column == "HRG") hrgColumn_ = index;
    else if (column == "Success") successColumn_ = index;
    else if (column == "Errors") errorsColumn_ = index;
    else if (column == "SpellErrors") spellErrorsColumn_ = index;
    else others.push_back(column);
  }
  // A --spells file has no Id: its records are the spells, each with an empty Id.
  if (spellIdColumn_ < 0 || successColumn_ < 0) {
    error_ = name_ + " is no output of marrowby group: its header lacks " +
             (spellIdColumn_ < 0 ? "SpellId" : "Success");
    return false;
  }
  headerMode_ = modeOfOutputFields(others);
  if (headerMode_.empty()) headerMode_ = defaultMode_;
  return true;
}

bool GroupedRecordParser::fromRow(const std::vector<std::string>& written, std::uint64_t line,
                                  GroupedRecord& record) {
  // The cells a spreadsheet could run were written with a leading ' (appendCsvField).
  std::vector<std::string>& row = cells_;
  row = written;
  for (std::string& cell : row) unguardCsvField(cell);
  if (row.size() != header_.size()) {
    error_ = name_ + ", line " + std::to_string(line) + ": the row has " +
             std::to_string(row.size()) + " fields, the header " + std::to_string(header_.size());
    return false;
  }
  record = GroupedRecord();
  record.line = line;
  record.spellId = row[spellIdColumn_];
  if (idColumn_ >= 0) record.id = row[idColumn_];
  record.mode = groupColumn_ >= 0 && !row[groupColumn_].empty() ? row[groupColumn_] : headerMode_;
  if (hrgColumn_ >= 0) record.hrg = row[hrgColumn_];
  record.success = row[successColumn_] == "true";
  record.errors = joinErrors(errorsColumn_ >= 0 ? row[errorsColumn_] : std::string(),
                             spellErrorsColumn_ >= 0 ? row[spellErrorsColumn_] : std::string());
  for (std::size_t i = 0; i < header_.size(); ++i) {
    const int index = static_cast<int>(i);
    if (index == spellIdColumn_ || index == idColumn_ || index == groupColumn_ ||
        index == hrgColumn_ || index == successColumn_ || index == errorsColumn_ ||
        index == spellErrorsColumn_ || row[i].empty()) {
      continue;
    }
    if (!leftOut_.empty() && std::find(leftOut_.begin(), leftOut_.end(), header_[i]) != leftOut_.end()) continue;
    record.fields.emplace_back(header_[i], row[i]);
  }
  std::sort(record.fields.begin(), record.fields.end());
  return true;
}

bool GroupedRecordParser::answerRecords(const char* text, std::size_t length, std::uint64_t number,
                                        std::vector<GroupedRecord>& into) {
  rapidjson::Document answer;
  answer.Parse(text, length);
  if (answer.HasParseError() || !answer.IsObject()) {
    error_ = name_ + ", line " + std::to_string(number) + ": not a JSON object";
    return false;
  }
  auto episodes = answer.FindMember("Episodes");
  if (episodes == answer.MemberEnd() || !episodes->value.IsArray()) {
    ++skipped_;  // "{}": the input line could not be sent
    return true;
  }
  auto spellId = answer.FindMember("Id");
  const std::string spell =
      spellId != answer.MemberEnd() && spellId->value.IsString()
          ? std::string(spellId->value.GetString(), spellId->value.GetStringLength())
          : std::string();
  auto group = answer.FindMember("Group");
  std::string mode = group != answer.MemberEnd() && group->value.IsString()
                         ? std::string(group->value.GetString(), group->value.GetStringLength())
                         : std::string();
  const std::string spellErrors = errorsOf(answer);
  for (const rapidjson::Value& episode : episodes->value.GetArray()) {
    if (!episode.IsObject()) continue;
    GroupedRecord record;
    record.line = number;
    record.spellId = spell;
    std::vector<std::string> names;
    for (const auto& member : episode.GetObject()) {
      const std::string name(member.name.GetString(), member.name.GetStringLength());
      if (name == "Id") {
        record.id = valueText(member.value);
      } else if (name == "Success") {
        record.success = member.value.IsBool() && member.value.GetBool();
      } else if (name == "HRG") {
        record.hrg = valueText(member.value);
      } else if (name != "Errors") {
        names.push_back(name);
        std::string value = valueText(member.value);
        if (!value.empty()) record.fields.emplace_back(name, std::move(value));
      }
    }
    record.errors = joinErrors(errorsOf(episode), spellErrors);
    record.mode = !mode.empty() ? mode : modeOfOutputFields(names);
    if (record.mode.empty()) record.mode = defaultMode_;
    std::sort(record.fields.begin(), record.fields.end());
    into.push_back(std::move(record));
  }
  return true;
}

std::vector<std::string> GroupedRecordParser::fieldColumns() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < header_.size(); ++i) {
    const int index = static_cast<int>(i);
    if (index != spellIdColumn_ && index != idColumn_ && index != groupColumn_ && index != hrgColumn_ &&
        index != successColumn_ && index != errorsColumn_ && index != spellErrorsColumn_) {
      names.push_back(header_[i]);
    }
  }
  return names;
}

std::optional<std::vector<std::string>> GroupedRecordReader::fieldColumns() const {
  if (!csv_) return std::nullopt;
  return parser_->fieldColumns();
}

std::vector<std::string> leaveOutColumnsOfOne(GroupedRecordReader& oldFile, GroupedRecordReader& newFile) {
  const std::optional<std::vector<std::string>> oldNames = oldFile.fieldColumns();
  const std::optional<std::vector<std::string>> newNames = newFile.fieldColumns();
  std::vector<std::string> notes;
  if (!oldNames || !newNames) return notes;
  const auto onlyIn = [](const std::vector<std::string>& names, const std::vector<std::string>& other) {
    std::vector<std::string> only;
    for (const std::string& name : names) {
      if (std::find(other.begin(), other.end(), name) == other.end()) only.push_back(name);
    }
    return only;
  };
  for (auto [reader, names, other] : {std::make_tuple(&oldFile, &*oldNames, &*newNames),
                                      std::make_tuple(&newFile, &*newNames, &*oldNames)}) {
    std::vector<std::string> only = onlyIn(*names, *other);
    if (only.empty()) continue;
    std::string list;
    for (const std::string& name : only) list += (list.empty() ? "" : ", ") + name;
    notes.push_back((only.size() == 1 ? "the column " + list + " is" : "the columns " + list + " are") +
                    " in " + reader->name() + " only and not compared");
    reader->leaveOut(std::move(only));
  }
  return notes;
}

Status sameRecords(const GroupedRecordReader& oldFile, const GroupedRecordReader& newFile) {
  if (oldFile.records() == newFile.records()) return Status::Ok();
  const auto what = [](const GroupedRecordReader& file) {
    return file.records() == GroupedRecordReader::Records::Spells
               ? file.name() + " (spells: a --spells file, no Id column)"
               : file.name() + " (episodes: answers, one per episode)";
  };
  return Status::Error("cannot compare the episodes of one run with the spells of another: " +
                       what(oldFile) + " and " + what(newFile) +
                       "; compare two answers files, or two --spells files");
}

}  // namespace marrowby::host
