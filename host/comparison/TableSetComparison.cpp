#include "host/comparison/TableSetComparison.h"

#include <deque>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

#include "host/base/StopSignals.h"
#include "host/comparison/GroupedRecords.h"
#include "host/comparison/RecordMatcher.h"
#include "host/grouping/GroupingEngine.h"
#include "host/grouping/ProblemSink.h"
#include "host/input/CsvReader.h"
#include "host/input/SpanLines.h"

namespace marrowby::host {

namespace {

GroupingOptions outputsOfRuns(GroupingOptions grouping, bool spells) {
  // What "marrowby group" writes by default: the answers in the input's format; --spells rows.
  grouping.csvOutput = grouping.csvInput;
  grouping.spellRows = spells;
  grouping.unbundledRows = false;
  grouping.errorRows = false;
  grouping.report = false;
  grouping.reportBy.clear();
  grouping.progress = false;
  return grouping;
}

// A parser that has read the header of the CSV text that the batches write (its header line).
GroupedRecordParser csvParser(const std::string& name, const std::string& mode, const std::string& header,
                              char delimiter) {
  GroupedRecordParser parser(name, mode);
  SpanLines lines(header.data(), header.size(), 1);
  CsvReader reader(lines, delimiter);
  std::vector<std::string> cells;
  if (!reader.next(cells) || !parser.readHeader(std::move(cells))) {
    throw std::logic_error("the output header cannot be read back: " + header);
  }
  return parser;
}

// One batch of the input, each request grouped under both table sets; the records of each side
// read back from what that side's run would have written.
class TwinBatch final : public GroupingBatch {
 public:
  TwinBatch(std::unique_ptr<RecordBatch> batch, const PluginLibrary& newPlugin, const GroupedRecordParser& oldParser,
            const GroupedRecordParser& newParser, bool csv, bool spells, char delimiter)
      : batch_(std::move(batch)), parsers_{oldParser, newParser}, csv_(csv), spells_(spells), delimiter_(delimiter) {
    batch_->alsoGroupWith(newPlugin);
  }

  RecordBatch& records() { return *batch_; }
  std::vector<GroupedRecord>& records(int side) { return records_[side]; }

  void clear() {
    batch_->clear();
    for (auto& records : records_) records.clear();
  }

  void group() override {
    batch_->group();
    readBack(spells_ ? batch_->spellsOutput : batch_->output, 0);
    readBack(spells_ ? batch_->twinSpellsOutput : batch_->twinOutput, 1);
  }

 private:
  void readBack(const std::string& text, int side) {
    GroupedRecordParser& parser = parsers_[side];
    std::vector<GroupedRecord>& into = records_[side];
    if (text.empty()) return;
    SpanLines lines(text.data(), text.size(), 1);
    if (csv_ || spells_) {
      CsvReader reader(lines, delimiter_);
      GroupedRecord record;
      while (reader.next(row_)) {
        if (!parser.fromRow(row_, reader.lineNumber(), record)) throw std::runtime_error(parser.error());
        into.push_back(std::move(record));
      }
      return;
    }
    while (lines.next(line_)) {
      if (line_.empty()) continue;
      if (!parser.fromAnswer(line_.data(), line_.size(), lines.lineNumber(), into)) {
        throw std::runtime_error(parser.error());
      }
    }
  }

  std::unique_ptr<RecordBatch> batch_;
  GroupedRecordParser parsers_[2];
  bool csv_, spells_;
  char delimiter_;
  std::vector<GroupedRecord> records_[2];
  std::vector<std::string> row_;
  std::string line_;
};

// The grouped batches, taken in input order on the matcher's thread; each side's records are
// handed out by a source of its own.
class TwinFeed {
 public:
  TwinFeed(GroupingEngine& engine, ProblemSink& problems) : engine_(engine), problems_(problems) {}

  bool fill() {
    if (ended_) return false;
    std::unique_ptr<GroupingBatch> taken;
    try {
      taken = engine_.next();
    } catch (const std::exception& error) {
      failure_ = error.what();
    }
    if (!taken) {
      ended_ = true;
      return false;
    }
    auto& batch = static_cast<TwinBatch&>(*taken);
    problems_.takeRecords(batch.records());
    for (int side = 0; side < 2; ++side) {
      for (GroupedRecord& record : batch.records(side)) pending_[side].push_back(std::move(record));
    }
    engine_.recycle(std::move(taken));
    return true;
  }
  std::deque<GroupedRecord>& pending(int side) { return pending_[side]; }
  const std::string& failure() const { return failure_; }

 private:
  GroupingEngine& engine_;
  ProblemSink& problems_;
  std::deque<GroupedRecord> pending_[2];
  std::string failure_;
  bool ended_ = false;
};

class TwinSource final : public GroupedRecordSource {
 public:
  TwinSource(TwinFeed& feed, int side, std::string name) : feed_(feed), side_(side), name_(std::move(name)) {}
  bool next(GroupedRecord& record) override {
    std::deque<GroupedRecord>& pending = feed_.pending(side_);
    while (pending.empty()) {
      if (!feed_.fill()) return false;
    }
    record = std::move(pending.front());
    pending.pop_front();
    return true;
  }
  std::uint64_t size() const override { return 0; }
  const std::string& name() const override { return name_; }

 private:
  TwinFeed& feed_;
  int side_;
  std::string name_;
};

}  // namespace

TableSetComparison::TableSetComparison(const PluginLibrary& oldPlugin, const PluginLibrary& newPlugin,
                                       const PluginSchema& schema, std::FILE* input,
                                       TableSetComparisonOptions options)
    : oldPlugin_(oldPlugin),
      newPlugin_(newPlugin),
      options_(std::move(options)),
      run_(oldPlugin, schema, input, outputsOfRuns(options_.grouping, options_.spells)) {}

TableSetComparison::~TableSetComparison() = default;

Status TableSetComparison::prepare() { return run_.prepare(); }
bool TableSetComparison::optionRefused() const { return run_.optionRefused(); }
const std::vector<std::string>& TableSetComparison::headerWarnings() const { return run_.headerWarnings(); }
const std::vector<std::string>& TableSetComparison::headerNotes() const { return run_.headerNotes(); }

TableSetComparisonOutcome TableSetComparison::run(RunComparison& comparison, ChangeRows* changes) {
  const RecordGroupingSettings& settings = run_.batchSettings();
  const GroupingOptions& grouping = options_.grouping;
  const bool csv = grouping.csvInput;
  const std::string& mode = grouping.mode;
  std::optional<GroupedRecordParser> oldParser, newParser;
  if (csv || options_.spells) {
    const std::string header = options_.spells ? settings.shape->spellHeader() : settings.shape->episodeHeader();
    oldParser.emplace(csvParser("OLD", mode, header, grouping.delimiter));
    newParser.emplace(csvParser("NEW", mode, header, grouping.delimiter));
  } else {
    oldParser.emplace("OLD", mode);
    newParser.emplace("NEW", mode);
  }
  const auto twin = [&](std::unique_ptr<RecordBatch> old) {
    return std::make_unique<TwinBatch>(std::move(old), newPlugin_, *oldParser, *newParser, csv, options_.spells,
                                       grouping.delimiter);
  };

  TableSetComparisonOutcome outcome;
  ProblemSink problems(settings, nullptr);
  {
    GroupingEngine engine(grouping.jobs == 0 ? 1 : grouping.jobs);
    TwinFeed feed(engine, problems);
    TwinSource oldSource(feed, 0, "OLD"), newSource(feed, 1, "NEW");
    std::thread matcher([&] {
      RecordMatcher match(oldSource, newSource, comparison, changes,
                          [&](const OrderBreak&) { outcome.orderBroke = true; });
      match.run();
      // The matcher stops at the end of one side only when the other ended too; whatever is
      // left is taken, so that the reader is never left waiting.
      while (feed.fill()) {
      }
    });
    for (std::unique_ptr<RecordBatch>& held : run_.takeHeldBatches()) engine.submit(twin(std::move(held)));
    while (stopSignal() == 0) {
      std::unique_ptr<TwinBatch> batch(static_cast<TwinBatch*>(engine.spare().release()));
      if (batch) {
        batch->clear();
      } else {
        batch = twin(std::make_unique<RecordBatch>(oldPlugin_, settings));
      }
      if (!run_.readNext(batch->records().input)) break;
      engine.submit(std::move(batch));
    }
    engine.close();
    matcher.join();
    outcome.problem = feed.failure();
  }
  problems.finish();
  outcome.encodingNotes = run_.readingNotes();
  if (stopSignal() != 0) {
    outcome.ending = TableSetComparisonOutcome::Ending::Stopped;
  } else if (!outcome.problem.empty()) {
    outcome.ending = TableSetComparisonOutcome::Ending::GroupingFailed;
  } else if (run_.readError() != 0) {
    outcome.ending = TableSetComparisonOutcome::Ending::ReadFailed;
    outcome.readError = run_.readError();
  }
  return outcome;
}

}  // namespace marrowby::host
