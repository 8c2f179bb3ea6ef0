#include "host/grouping/RecordBatch.h"

#include <algorithm>
#include <cstring>

#include "host/input/CsvRowCells.h"
#include "host/input/RequestGroup.h"
#include "marrowby/protocol.h"

namespace marrowby::host {

namespace {

std::string lineMessage(const std::string& input, std::uint64_t line, const std::string& what) {
  return "marrowby: " + input + ", line " + std::to_string(line) + ": " + what + "\n";
}

}  // namespace

RecordBatch::RecordBatch(const PluginLibrary& plugin, const RecordGroupingSettings& settings)
    : plugin_(plugin), settings_(settings) {}

void RecordBatch::clear() {
  input.clear();
  output.clear();
  spellsOutput.clear();
  unbundledOutput.clear();
  errorsOutput.clear();
  twinOutput.clear();
  twinSpellsOutput.clear();
  twinSummary_ = GroupSummary();
  summary = GroupSummary();
  tally = ReportTally();
  problems.clear();
  uncoveredModes.clear();
}

void RecordBatch::addProblem(std::uint64_t line, const std::string& what) {
  problems.push_back(lineMessage(settings_.inputName, line, what));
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
}

void RecordBatch::groupRecords() {
  const CsvInputSettings* csv = settings_.csv ? &*settings_.csv : nullptr;
  for (InputRecord& record : input.records) {
    if (!record.warning.empty()) addProblem(record.line, record.warning);
    if (record.splitSpell) ++summary.spellsSplit;
    if (!record.problem.empty()) {
      ++summary.malformedRecords;
      addProblem(record.line, record.problem);
      // One output line per input line, also for a line that could not be sent.
      if (sinks_.jsonLines != nullptr && csv == nullptr) *sinks_.jsonLines += "{}\n";
      continue;
    }
    if (csv == nullptr) {
      if (record.mode.empty()) record.mode = requestGroup(record.json);
      groupOne(record.line, record.mode, record.json.c_str());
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
    groupOne(record.line, record.mode, request);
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
    mode_ = requestGroup(start, length);
    groupOne(line, mode_, start);
  }
}

void RecordBatch::groupOne(std::uint64_t line, const std::string& mode, const char* request) {
  if (!settings_.missingColumns.empty()) {
    auto missing = settings_.missingColumns.find(mode);
    if (missing != settings_.missingColumns.end() && !missing->second.empty() &&
        std::none_of(uncoveredModes.begin(), uncoveredModes.end(),
                     [&mode](const auto& met) { return met.first == mode; })) {
      uncoveredModes.emplace_back(mode, line);
    }
  }
  if (twin_ != nullptr) {
    // Its counts are nobody's; its texts line up with the first plug-in's, "{}" lines included.
    twinSinks_.requestMode = &mode;
    const std::size_t twinLength = twin_->process(request, twinBuffer_);
    digestResponse(twinBuffer_.data(), twinLength, twinSinks_, twinSummary_, pool_, nullptr);
  }
  sinks_.requestMode = &mode;
  const std::size_t length = plugin_.process(request, buffer_);
  // The plug-in's answer to an unknown "Group" starts with its one spell error. Read before
  // the text is parsed in place.
  static const char kUnknownMode[] = MARROWBY_UNKNOWN_MODE_ANSWER_START;
  const bool unknownMode = length >= sizeof kUnknownMode - 1 &&
                           std::memcmp(buffer_.data(), kUnknownMode, sizeof kUnknownMode - 1) == 0;
  if (modeCounts_ == nullptr || lastMode_ != mode) {
    lastMode_ = mode;
    modeCounts_ = &summary.modes[mode];
  }
  if (!digestResponse(buffer_.data(), length, sinks_, summary, pool_, modeCounts_)) {
    ++summary.malformedRecords;
    addProblem(line,
               "not a grouping request (a JSON object with a text \"Group\" and an object \"Spell\" "
               "whose \"Episodes\" is an array of objects)");
    return;
  }
  if (unknownMode) addProblem(line, "the plug-in knows no such mode (\"Group\")");
}

}  // namespace marrowby::host
