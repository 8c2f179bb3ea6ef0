#include "host/grouping/RecordBatch.h"

#include <algorithm>
#include <cstring>

#include <malloc.h>

#include "host/input/CsvRowCells.h"
#include "host/input/RequestGroup.h"
#include "marrowby/protocol.h"

namespace marrowby::host {

namespace {

std::string lineMessage(const std::string& input, std::uint64_t line, const std::string& what) {
  return "marrowby: " + input + ", line " + std::to_string(line) + ": " + what + "\n";
}

// Storage grown past this by a long request is given back when the batch is emptied: a batch is
// reused for ordinary blocks, and each of the batches in flight would otherwise keep what its
// longest request needed.
constexpr std::size_t kKeptStorage = 8u << 20;

template <class Container>
void clearKeepingLittle(Container& container) {
  if (container.capacity() > kKeptStorage) {
    Container().swap(container);
  } else {
    container.clear();
  }
}

template <class Container>
void releaseIfLong(Container& container) {
  if (container.capacity() > kKeptStorage) Container().swap(container);
}

// What grouping a request costs besides its answer, per byte of it: the reading thread's copy,
// the request built from CSV rows, the plug-in's copy and the record it reads the request into.
constexpr std::size_t kInputCharge = 4;
// What an answer costs per byte: the buffer it is written into and its copy in the outputs, and
// when the answer is read into a document (CSV rows, --unbundled, --errors, the report), the
// document besides.
constexpr std::size_t kAnswerCharge = 2;
constexpr std::size_t kReadAnswerCharge = 6;
// A request this long is charged before it is sent for the record the plug-in reads it into, which
// follows its objects more than its bytes: an empty episode {} of three bytes takes some 2.5 KB
// there (the charge errs on the high side), a full one a few bytes of record per byte of request. Shorter ones are within the
// charge of their block.
constexpr std::size_t kLongRequest = 64u << 10;
constexpr std::size_t kChargePerObject = 3u << 10;

}  // namespace

std::string requestTooLong(std::size_t length, std::size_t most) {
  return "the request is " + std::to_string(length) + " bytes, more than the " + std::to_string(most) +
         " that --max-request allows: not sent";
}

RecordBatch::RecordBatch(const PluginLibrary& plugin, const RecordGroupingSettings& settings)
    : plugin_(plugin), settings_(settings) {}

void RecordBatch::clear() {
  input.clear();
  clearKeepingLittle(input.bytes);
  clearKeepingLittle(input.lines.storage());
  clearKeepingLittle(input.records);
  clearKeepingLittle(output);
  clearKeepingLittle(spellsOutput);
  clearKeepingLittle(unbundledOutput);
  clearKeepingLittle(errorsOutput);
  clearKeepingLittle(twinOutput);
  clearKeepingLittle(twinSpellsOutput);
  twinSummary_ = GroupSummary();
  summary = GroupSummary();
  tally = ReportTally();
  problems.clear();
  uncoveredModes.clear();
}

void RecordBatch::releaseLong() {
  releaseIfLong(input.bytes);
  releaseIfLong(input.lines.storage());
  input.lines.clear();
  // Only the first requests of JSON lines are held as records of their own, at most a batch of
  // them: the records of CSV spells hold no text, and are not worth a walk on this thread.
  if (input.rows.empty()) {
    for (InputRecord& record : input.records) releaseIfLong(record.json);
  }
  releaseIfLong(output);
  releaseIfLong(spellsOutput);
  releaseIfLong(unbundledOutput);
  releaseIfLong(errorsOutput);
  releaseIfLong(twinOutput);
  releaseIfLong(twinSpellsOutput);
}

void RecordBatch::addProblem(std::uint64_t line, const std::string& what) {
  problems.push_back(lineMessage(settings_.inputName, line, what));
}

std::size_t RecordBatch::inputCharge() const {
  std::size_t bytes = input.bytes.size() + input.lines.size();
  // Only requests read on their own hold a text (CSV spells lie in the block's bytes).
  if (input.rows.empty()) {
    for (const InputRecord& record : input.records) bytes += record.json.size();
  }
  return kInputCharge * bytes;
}

bool RecordBatch::refused(std::uint64_t line, std::size_t length, const InputRecord* spell) {
  if (length <= settings_.maxRequestBytes) return false;
  ++summary.malformedRecords;
  ++summary.tooLongRecords;
  addProblem(line, (spell != nullptr ? spellLines(*spell) : std::string()) +
                       requestTooLong(length, settings_.maxRequestBytes));
  return true;
}

std::string RecordBatch::spellIdOf(const InputRecord& spell) {
  rowCells(input, input.rows[spell.firstRow], settings_.csv->delimiter, cells_, quotedCells_);
  const auto column = static_cast<std::size_t>(settings_.csv->layout.spellIdColumn());
  return column < cells_.size() ? std::string(cells_[column]) : std::string();
}

std::string RecordBatch::spellLines(const InputRecord& spell) {
  const RowSpan& first = input.rows[spell.firstRow];
  const RowSpan& last = input.rows[spell.firstRow + spell.rowCount - 1];
  // A quoted row runs over the lines its line feeds end.
  std::uint64_t lastLine = last.line;
  if (last.quoted && last.length > 0) {
    const char* bytes = input.bytes.data() + last.offset;
    lastLine += static_cast<std::uint64_t>(std::count(bytes, bytes + last.length - 1, '\n'));
  }
  const std::string rows = std::to_string(spell.rowCount) + (spell.rowCount == 1 ? " row" : " rows");
  return "spell " + spellIdOf(spell) + " (" +
         (lastLine == first.line ? "line " + std::to_string(first.line)
                                 : "lines " + std::to_string(first.line) + " to " + std::to_string(lastLine)) +
         ", " + rows + "): ";
}

std::size_t RecordBatch::answer(const char* request) {
  const std::size_t capacity = buffer_.size();
  std::size_t result = plugin_.process(request, buffer_.data(), capacity);
  if (result < capacity) return result == 0 ? 0 : result - 1;
  // The answer did not fit, and result is its length: the batch is charged for it before the
  // buffer is made for it, so that long answers on several threads wait for each other.
  const bool read = sinks_.episodeRows != nullptr || sinks_.spellRows != nullptr ||
                    sinks_.unbundledRows != nullptr || sinks_.errorRows != nullptr || sinks_.tally != nullptr;
  reserve((read ? kReadAnswerCharge : kAnswerCharge) * result);
  // A fresh buffer: what the cut answer left in the old one is not worth copying. Two bytes more
  // than the answer: a result equal to the capacity would not tell a fit from a cut.
  std::vector<char>().swap(buffer_);
  buffer_.resize(result + 2);
  const std::size_t length = plugin_.process(request, buffer_);
  // What the plug-in took for the record of a long request is free now, but the C library would
  // keep it from the system while the answer is read and written.
  if (result > kKeptStorage) malloc_trim(0);
  return length;
}

void RecordBatch::group() {
  sinks_ = ResponseSinks();
  if (settings_.shape) sinks_.shape = &*settings_.shape;
  sinks_.cells = settings_.csvCells;
  sinks_.delimiter = settings_.delimiter;
  if (settings_.csvOutput) {
    sinks_.episodeRows = &output;
  } else {
    sinks_.jsonLines = &output;
  }
  if (settings_.spellRows) sinks_.spellRows = &spellsOutput;
  if (settings_.unbundledRows) sinks_.unbundledRows = &unbundledOutput;
  if (settings_.errorRows) sinks_.errorRows = &errorsOutput;
  if (settings_.report) sinks_.tally = &tally;
  if (settings_.report && settings_.reportByColumn >= 0) sinks_.tallyBy = &reportByValue_;
  if (!settings_.keptColumns.empty()) sinks_.keptCells = &keptCells_;
  const bool defaulted = settings_.shape && settings_.shape->defaulted();
  if (defaulted) sinks_.defaulted = &defaulted_;
  modeCounts_ = nullptr;
  // The charge the batch was submitted with covers the outputs of ordinary answers.
  outputsCharged_ = inputCharge();
  if (twin_ != nullptr) {
    // The same rows and cells as the first plug-in's, into texts of its own; nothing else.
    twinSinks_ = ResponseSinks();
    twinSinks_.shape = sinks_.shape;
    if (settings_.csvOutput) {
      twinSinks_.episodeRows = &twinOutput;
    } else {
      twinSinks_.jsonLines = &twinOutput;
    }
    if (settings_.spellRows) twinSinks_.spellRows = &twinSpellsOutput;
    twinSinks_.keptCells = sinks_.keptCells;
    twinSinks_.defaulted = sinks_.defaulted;
  }
  groupRecords();
  groupLines();
  // The buffer of a long answer is given back now rather than kept while the batch waits to be
  // taken.
  if (buffer_.size() > kAnswerBuffer) std::vector<char>(kAnswerBuffer).swap(buffer_);
}

void RecordBatch::groupRecords() {
  const CsvInputSettings* csv = settings_.csv ? &*settings_.csv : nullptr;
  csvRecord_ = nullptr;
  for (InputRecord& record : input.records) {
    if (!record.warning.empty()) addProblem(record.line, record.warning);
    if (record.splitSpell) ++summary.spellsSplit;
    if (!record.problem.empty()) {
      ++summary.malformedRecords;
      if (record.tooLong) ++summary.tooLongRecords;
      addProblem(record.line, record.problem);
      // One output line per input line, also for a line that could not be sent.
      if (sinks_.jsonLines != nullptr && csv == nullptr) *sinks_.jsonLines += "{}\n";
      continue;
    }
    if (csv == nullptr) {
      if (refused(record.line, record.json.size())) {
        if (sinks_.jsonLines != nullptr) *sinks_.jsonLines += "{}\n";
        continue;
      }
      if (record.mode.empty()) record.mode = requestGroup(record.json);
      groupOne(record.line, record.mode, record.json.c_str(), record.json.size());
      continue;
    }
    if (!builder_) builder_.emplace(csv->layout, csv->applySchema);
    auto rules = csv->rules.find(record.mode);
    std::size_t keptAt = 0;
    std::size_t defaultedAt = 0;
    for (std::size_t r = 0; r < record.rowCount; ++r) {
      rowCells(input, input.rows[record.firstRow + r], csv->delimiter, cells_, quotedCells_);
      if (r == 0) {
        // The spell's SpellId is that of its first row.
        const std::string_view spellId = cells_[static_cast<std::size_t>(csv->layout.spellIdColumn())];
        builder_->start(record.mode, spellId, rules == csv->rules.end() ? nullptr : &rules->second);
        if (settings_.reportByColumn >= 0) {
          const auto column = static_cast<std::size_t>(settings_.reportByColumn);
          reportByValue_.assign(column < cells_.size() ? cells_[column] : std::string_view());
        }
      }
      builder_->addRow(cells_.data(), cells_.size());
      if (sinks_.keptCells != nullptr) {
        for (const int column : settings_.keptColumns) {
          if (keptAt == keptCells_.size()) keptCells_.emplace_back();
          const auto c = static_cast<std::size_t>(column);
          keptCells_[keptAt++].assign(c < cells_.size() ? cells_[c] : std::string_view());
        }
      }
      if (sinks_.defaulted != nullptr) {
        if (defaultedAt == defaulted_.size()) defaulted_.emplace_back();
        defaulted_[defaultedAt++] = builder_->defaulted();
      }
    }
    keptCells_.resize(keptAt);
    defaulted_.resize(defaultedAt);
    const char* request = builder_->finish();
    summary.rowsMissingRequired += builder_->rowsMissingRequired();
    if (refused(record.line, builder_->length(), &record)) continue;
    csvRecord_ = &record;
    groupOne(record.line, record.mode, request, builder_->length());
    csvRecord_ = nullptr;
  }
}

void RecordBatch::groupLines() {
  char* next = input.lines.data();
  char* const end = next + input.lines.size();
  for (std::uint64_t line = input.firstLine; next != end; ++line) {
    char* start = next;
    char* feed = static_cast<char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
    next = feed + 1;
    // The request is read in place: its line feed, and a carriage return before it, end it.
    if (feed != start && feed[-1] == '\r') --feed;
    *feed = '\0';
    const std::size_t length = static_cast<std::size_t>(feed - start);
    if (std::all_of(start, feed, [](char c) { return c == ' ' || c == '\t'; })) continue;
    if (refused(line, length)) {
      if (sinks_.jsonLines != nullptr) *sinks_.jsonLines += "{}\n";
      continue;
    }
    mode_ = requestGroup(start, length);
    groupOne(line, mode_, start, length);
  }
}

void RecordBatch::chargeRecord(const char* request, std::size_t length) {
  if (length < kLongRequest) return;
  std::size_t objects = 0;
  for (const char* p = request, *end = request + length;
       (p = static_cast<const char*>(std::memchr(p, '{', static_cast<std::size_t>(end - p)))) != nullptr; ++p) {
    ++objects;
  }
  reserve(objects * kChargePerObject);
}

void RecordBatch::chargeOutputs() {
  const std::size_t held = output.size() + spellsOutput.size() + unbundledOutput.size() + errorsOutput.size() +
                           twinOutput.size() + twinSpellsOutput.size();
  if (held <= outputsCharged_ + kLongRequest) return;
  reserve(held - outputsCharged_);
  outputsCharged_ = held;
}

std::string RecordBatch::requestSpellId(const char* request, std::size_t length) {
  if (csvRecord_ != nullptr) return spellIdOf(*csvRecord_);
  rapidjson::Document document;
  document.Parse(request, length);
  if (document.HasParseError() || !document.IsObject()) return {};
  auto spell = document.FindMember("Spell");
  if (spell == document.MemberEnd() || !spell->value.IsObject()) return {};
  auto id = spell->value.FindMember("Id");
  if (id == spell->value.MemberEnd() || !id->value.IsString()) return {};
  return std::string(id->value.GetString(), id->value.GetStringLength());
}

void RecordBatch::groupOne(std::uint64_t line, const std::string& mode, const char* request, std::size_t requestLength) {
  chargeRecord(request, requestLength);
  if (!settings_.missingColumns.empty()) {
    auto missing = settings_.missingColumns.find(mode);
    if (missing != settings_.missingColumns.end() && !missing->second.empty() &&
        std::none_of(uncoveredModes.begin(), uncoveredModes.end(),
                     [&mode](const auto& met) { return met.first == mode; })) {
      uncoveredModes.emplace_back(mode, line);
    }
  }
  // The plug-in's answer to an unknown "Group" starts with its one spell error (read before the
  // text is parsed in place). Such an answer carries no SpellId: its CSV rows get the request's.
  static const char kUnknownMode[] = MARROWBY_UNKNOWN_MODE_ANSWER_START;
  const auto unknown = [](const std::vector<char>& answer, std::size_t length) {
    return length >= sizeof kUnknownMode - 1 && std::memcmp(answer.data(), kUnknownMode, sizeof kUnknownMode - 1) == 0;
  };
  std::string spellId;
  if (twin_ != nullptr) {
    // Its counts are nobody's; its texts line up with the first plug-in's, "{}" lines included.
    twinSinks_.requestMode = &mode;
    const std::size_t twinLength = twin_->process(request, twinBuffer_);
    if (unknown(twinBuffer_, twinLength)) {
      spellId = requestSpellId(request, requestLength);
      twinSinks_.requestSpellId = &spellId;
    }
    digestResponse(twinBuffer_.data(), twinLength, twinSinks_, twinSummary_, pool_, nullptr);
    twinSinks_.requestSpellId = nullptr;
  }
  sinks_.requestMode = &mode;
  const std::size_t length = answer(request);
  const bool unknownMode = unknown(buffer_, length);
  // Its records are counted under no mode: a mode the plug-in does not know is not listed as one.
  ModeCounts unknownCounts;
  if (unknownMode) {
    if (spellId.empty()) spellId = requestSpellId(request, requestLength);  // unless the twin's needed it
    sinks_.requestSpellId = &spellId;
  } else if (modeCounts_ == nullptr || lastMode_ != mode) {
    lastMode_ = mode;
    modeCounts_ = &summary.modes[mode];
  }
  const bool digested =
      digestResponse(buffer_.data(), length, sinks_, summary, pool_, unknownMode ? &unknownCounts : modeCounts_);
  sinks_.requestSpellId = nullptr;
  if (!digested) {
    ++summary.malformedRecords;
    addProblem(line,
               "not a grouping request (a JSON object with a text \"Group\" and an object \"Spell\" "
               "whose \"Episodes\" is an array of objects)");
    return;
  }
  if (unknownMode) {
    ++summary.unknownModeRecords;
    addProblem(line, "the plug-in knows no mode \"" + mode + "\" (its modes: " + settings_.knownModes + ")");
  }
  chargeOutputs();
}

}  // namespace marrowby::host
