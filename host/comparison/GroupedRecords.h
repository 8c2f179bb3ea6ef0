#pragma once
// Reads an output of "marrowby group" back, one episode record at a time: CSV (one row per
// episode) or JSON lines (one answer per spell, its episodes taken in order); or one spell record
// (with an empty Id) per row of a --spells file. Used by "marrowby compare", which matches the
// records of two runs by (SpellId, Id).

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/base/Status.h"
#include "host/input/CsvReader.h"
#include "host/input/LineReader.h"

namespace marrowby::host {

struct GroupedRecord {
  std::string spellId;
  std::string id;
  std::string mode;  // "" when neither the file nor --mode tells it
  std::string hrg;
  bool success = false;
  // The episode's errors, then the spell's ("spell: ..."), as "Field[Index]: Message (Value)"
  // joined with "; ", exactly as the CSV output writes them.
  std::string errors;
  // The other output fields with a value, sorted by name; lists joined with ';' as in CSV output.
  std::vector<std::pair<std::string, std::string>> fields;
  std::uint64_t line = 0;  // where the record was read

  // "SpellId" and "Id" joined by a byte that no CSV cell or JSON text of a key holds unescaped.
  std::string key() const { return spellId + '\x1f' + id; }
};

// The mode whose output fields include one that no other mode writes ("SpellReportFlag" for APC,
// "Calc_CC_Days" for ACC, "ALT_HRG" for NAC); "" when the names do not tell.
std::string modeOfOutputFields(const std::vector<std::string>& names);

// Makes GroupedRecords of the text of an output: CSV rows under their header, or the answers of
// JSON lines. Used by the reader of an output file, and by a comparison that groups under two
// table sets and reads back what each batch would have written.
class GroupedRecordParser {
 public:
  // defaultMode labels records whose mode the text does not tell; name names the text in errors.
  GroupedRecordParser(std::string name, std::string defaultMode)
      : name_(std::move(name)), defaultMode_(std::move(defaultMode)) {}
  const std::string& name() const { return name_; }

  // Takes the header of a CSV text; false with error() when it is no header of group's output.
  bool readHeader(std::vector<std::string> header);
  // A --spells file: its header has no Id column. REQUIRES: readHeader succeeded.
  bool spellRows() const { return idColumn_ < 0; }
  // The header's columns other than SpellId, Id, Group, HRG, Success, Errors and SpellErrors.
  std::vector<std::string> fieldColumns() const;
  // The records made from now on leave out the fields of these columns.
  void leaveOut(std::vector<std::string> columns) { leftOut_ = std::move(columns); }
  // The record of one CSV row read on line; false with error() when its cells do not fit the
  // header. REQUIRES: readHeader succeeded.
  bool fromRow(const std::vector<std::string>& row, std::uint64_t line, GroupedRecord& record);
  // The records of the episodes of one answer (a JSON line without its line end), appended to
  // records; false with error() when it is no JSON object. An object without "Episodes" (the
  // "{}" of an input line that was not sent) adds nothing and is counted by skipped().
  template <typename Records>
  bool fromAnswer(const char* text, std::size_t length, std::uint64_t line, Records& records);
  std::uint64_t skipped() const { return skipped_; }
  const std::string& error() const { return error_; }

 private:
  // The records of answer, one by one, to add.
  bool answerRecords(const char* text, std::size_t length, std::uint64_t line,
                     std::vector<GroupedRecord>& into);

  std::string name_;
  std::string defaultMode_;
  std::vector<std::string> header_;
  // CSV: the column of each role, -1 when absent.
  int spellIdColumn_ = -1, idColumn_ = -1, groupColumn_ = -1, hrgColumn_ = -1, successColumn_ = -1,
      errorsColumn_ = -1, spellErrorsColumn_ = -1;
  std::string headerMode_;
  std::vector<std::string> leftOut_;
  std::vector<std::string> cells_;  // the row read last, unguarded
  std::vector<GroupedRecord> answer_;  // kept from answer to answer
  std::uint64_t skipped_ = 0;
  std::string error_;
};

template <typename Records>
bool GroupedRecordParser::fromAnswer(const char* text, std::size_t length, std::uint64_t line,
                                     Records& records) {
  answer_.clear();
  if (!answerRecords(text, length, line, answer_)) return false;
  for (GroupedRecord& record : answer_) records.push_back(std::move(record));
  return true;
}

// Records one at a time, as a RecordMatcher takes them.
class GroupedRecordSource {
 public:
  virtual ~GroupedRecordSource() = default;
  // The next record; false at the end (or on an error the source tells of in its own way).
  virtual bool next(GroupedRecord& record) = 0;
  // Bytes to read in all, 0 when not known: the matcher holds the smaller side.
  virtual std::uint64_t size() const = 0;
  virtual const std::string& name() const = 0;
};

class GroupedRecordReader final : public GroupedRecordSource {
 public:
  // What a file's records are: episodes (a CSV output with an Id column, or JSON lines, whose
  // answers hold their episodes) or spells (a --spells file: no Id column).
  enum class Records { Episodes, Spells };

  // Opens path ("-": standard input) in format "csv" or "jsonl" ("" guesses from the name, else
  // from the first byte). defaultMode labels records whose mode the file does not tell. CSV cells
  // are split at delimiter; 0 takes the one of the header (',' unless it holds none but ';' or
  // tabs; on standard input ','). False with a reason when the file cannot be opened.
  bool open(const std::string& path, const std::string& format, const std::string& defaultMode,
            char delimiter, std::string& error);
  ~GroupedRecordReader() override;

  // The next record; false at the end or on an unreadable record (then error() says what and
  // where). Lines of JSON that are no grouping answer ("{}" for a malformed input line) are
  // passed over and counted.
  bool next(GroupedRecord& record) override;
  const std::string& error() const { return error_; }
  std::uint64_t skippedLines() const { return parser_ ? parser_->skipped() : 0; }
  // Size of the file in bytes, 0 when unknown (standard input, a pipe).
  std::uint64_t size() const override { return size_; }
  const std::string& name() const override { return name_; }
  // CSV: the header's columns other than SpellId, Id, Group, HRG, Success, Errors and
  // SpellErrors; nothing for JSON lines, whose answers name their fields one by one.
  std::optional<std::vector<std::string>> fieldColumns() const;
  // The records read from now on leave out the fields of these columns.
  void leaveOut(std::vector<std::string> columns) { parser_->leaveOut(std::move(columns)); }
  // REQUIRES: open() succeeded.
  Records records() const { return csv_ && parser_->spellRows() ? Records::Spells : Records::Episodes; }

 private:
  bool readCsvHeader();
  bool nextCsv(GroupedRecord& record);
  bool nextJsonLine();

  std::string name_;
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  bool csv_ = false;
  std::uint64_t size_ = 0;
  std::unique_ptr<LineReader> lines_;
  std::unique_ptr<CsvReader> csvReader_;
  std::unique_ptr<GroupedRecordParser> parser_;
  std::vector<std::string> row_;
  // JSON lines: the episodes of the last answer not yet handed out.
  std::deque<GroupedRecord> pending_;
  std::string error_;
};

// Two CSV outputs compare the fields of the columns that both have: a column of one only (one
// run kept a column of its input, or filled in defaults) is left out of both, and named in a note
// ("the columns PatientId, Ward are in new.csv only and not compared"), one per file.
std::vector<std::string> leaveOutColumnsOfOne(GroupedRecordReader& oldFile, GroupedRecordReader& newFile);

// Ok when both files hold the same records (episodes, or spells); else the message that names
// which holds which. REQUIRES: both are open.
Status sameRecords(const GroupedRecordReader& oldFile, const GroupedRecordReader& newFile);

}  // namespace marrowby::host
