#include "host/grouping/GroupingRun.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "host/base/StopSignals.h"
#include "host/grouping/GroupingEngine.h"
#include "host/grouping/ProblemSink.h"
#include "host/grouping/ProgressSink.h"
#include "host/grouping/RecordSink.h"
#include "host/grouping/TotalsSink.h"
#include "host/input/DateColumnCheck.h"
#include "host/input/InputReading.h"
#include "host/input/RequestGroup.h"
#include "host/output/LongOutputs.h"

namespace marrowby::host {

namespace {

// Records read before the CSV columns of the output are chosen.
constexpr std::size_t kFirstRequests = 1024;
// The first requests of JSON lines go to the workers this many at a time.
constexpr std::size_t kFirstBatchRequests = 128;
// The bytes the batches in flight may hold between them, whatever the number of threads: far more
// than ordinary blocks need at any number of them (they are held back by count first), so that
// only long requests and answers wait for each other. One batch alone may hold more.
constexpr std::size_t kBytesInFlight = 256u << 20;

// The bytes of input handed to a worker at once. A file gives each worker eight blocks at
// least, of 64 KiB to 1 MiB; a stream of unknown length goes in blocks of 256 KiB.
std::size_t blockBytes(std::uint64_t inputSize, unsigned jobs) {
  constexpr std::size_t kSmallest = 64u << 10, kLargest = 1u << 20, kStream = 256u << 10;
  if (inputSize == 0) return kStream;
  const std::uint64_t share = inputSize / (8u * std::max(jobs, 1u));
  std::size_t bytes = kSmallest;
  while (bytes < kLargest && 2 * bytes <= share) bytes *= 2;
  return bytes;
}

// The column of the header named name: by its exact name, else by the one name that differs
// from it only in case; -1 when there is none.
int columnNamed(const CsvLayout& layout, const std::string& name) {
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const std::vector<CsvColumn>& columns = layout.columns();
  int matched = -1;
  int alike = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return static_cast<int>(i);
    if (lower(columns[i].name) == lower(name)) {
      matched = static_cast<int>(i);
      ++alike;
    }
  }
  return alike == 1 ? matched : -1;
}

// The columns of the output rows that a kept column would stand beside under the same name.
bool outputHasColumn(const CsvOutputShape& shape, const std::string& name) {
  static const char* const kOwn[] = {"SpellId", "Id", "Group", "Success", "Defaulted", "Errors", "SpellErrors"};
  const auto same = [&name](const std::string& column) { return column == name; };
  return std::any_of(std::begin(kOwn), std::end(kOwn), same) ||
         std::any_of(shape.episodeFields().begin(), shape.episodeFields().end(), same) ||
         std::any_of(shape.spellFields().begin(), shape.spellFields().end(), same);
}

}  // namespace

GroupingRun::GroupingRun(const PluginLibrary& plugin, const PluginSchema& schema, std::FILE* input,
                         GroupingOptions options)
    : plugin_(plugin), schema_(schema), options_(std::move(options)), inputDescriptor_(fileno(input)),
      inputIdentity_(inputDescriptor_, options_.inputPath) {
  if (options_.jobs == 0) options_.jobs = 1;
  blockBytes_ = blockBytes(options_.inputSize, options_.jobs);
  settings_.inputName = options_.inputName;
  settings_.csvOutput = options_.csvOutput;
  settings_.csvCells = options_.csvCells;
  settings_.delimiter = options_.delimiter;
  settings_.spellRows = options_.spellRows;
  settings_.unbundledRows = options_.unbundledRows;
  settings_.errorRows = options_.errorRows;
  settings_.report = options_.report;
  settings_.maxRequestBytes = options_.maxRequestBytes;
  settings_.knownModes = schema_.modeList();
  if (options_.csvInput) {
    // Gathered spells have no SpellId that comes back, for --strict to refuse.
    csv_ = std::make_unique<CsvBlockReader>(input, blockBytes_, options_.mode, options_.delimiter,
                                            options_.strict && !options_.gatherSpells);
  } else {
    json_ = std::make_unique<JsonLinesReader>(input, blockBytes_);
  }
  if (csv_) csv_->setEncoding(options_.encoding);
  if (json_) json_->setEncoding(options_.encoding);
}

GroupingRun::~GroupingRun() = default;

std::unique_ptr<RecordBatch> GroupingRun::newBatch() {
  return std::make_unique<RecordBatch>(plugin_, settings_);
}

bool GroupingRun::readBlock(RecordBlock& block) {
  if (gathered_) return gathered_->next(block);
  return csv_ ? csv_->next(block) : json_->next(block);
}

std::vector<std::unique_ptr<RecordBatch>> GroupingRun::takeHeldBatches() {
  std::vector<std::unique_ptr<RecordBatch>> held;
  held.swap(held_);
  return held;
}

bool GroupingRun::readNext(RecordBlock& block) { return readBlock(block); }

int GroupingRun::readError() const {
  if (csv_) return csv_->failed() ? csv_->error() : gathered_ && gathered_->failed() ? gathered_->error() : 0;
  return json_->failed() ? json_->error() : 0;
}

std::vector<std::string> GroupingRun::readingNotes() const {
  return encodingNotes(csv_ ? csv_->lines() : json_->lines());
}

Status GroupingRun::prepare() {
  // The first records decide the CSV columns when --mode does not: the output fields of every
  // mode met in them.
  std::vector<const InputRecord*> first;
  if (csv_ && options_.gatherSpells) {
    if (Status twice = GatheredSpells::readableTwice(inputDescriptor_); !twice.ok()) {
      optionRefused_ = true;
      return twice;
    }
  }
  if (csv_) {
    if (Status header = csv_->readHeader(schema_, CsvBlockReader::DelimiterChoice::Offered, options_.columns); !header.ok()) return header;
    settings_.csv = CsvInputSettings{csv_->layout(), inputRulesOf(schema_), options_.applySchema,
                                     options_.delimiter};
    settings_.csv->layout.setDateOrder(options_.dateOrder);
    if (options_.report && !options_.reportBy.empty()) {
      const int column = columnNamed(csv_->layout(), options_.reportBy);
      if (column < 0) {
        optionRefused_ = true;
        return Status::Error("has no column " + options_.reportBy + " to count the report by (--report-by)");
      }
      settings_.reportByColumn = column;
      options_.reportBy = csv_->layout().columns()[static_cast<std::size_t>(column)].name;
    }
    for (std::string& name : options_.keep) {
      const int column = columnNamed(csv_->layout(), name);
      optionRefused_ = true;
      if (column < 0) return Status::Error("has no column " + name + " to keep (--keep)");
      if (std::find(settings_.keptColumns.begin(), settings_.keptColumns.end(), column) != settings_.keptColumns.end()) {
        return Status::Error("has its column " + name + " named twice in --keep");
      }
      optionRefused_ = false;
      settings_.keptColumns.push_back(column);
      name = csv_->layout().columns()[static_cast<std::size_t>(column)].name;
    }
    if (options_.gatherSpells) {
      gathered_ = std::make_unique<GatheredSpells>(*csv_, inputDescriptor_, options_.delimiter, blockBytes_);
      if (Status readable = gathered_->readable(); !readable.ok()) {
        optionRefused_ = true;
        return readable;
      }
      if (Status placed = gathered_->collect(); !placed.ok()) return placed;
    }
    std::size_t records = 0;
    while (records < kFirstRequests && stopSignal() == 0) {
      std::unique_ptr<RecordBatch> batch = newBatch();
      if (!readBlock(batch->input)) break;
      records += batch->input.records.size();
      held_.push_back(std::move(batch));
    }
  } else {
    InputRecord record;
    std::size_t records = 0;
    while (records < kFirstRequests && stopSignal() == 0 && json_->nextRequest(record)) {
      if (record.json.size() > options_.maxRequestBytes) {
        // Not sent, so not held while the first requests are read, nor counted among their modes.
        record.problem = requestTooLong(record.json.size(), options_.maxRequestBytes);
        record.tooLong = true;
        std::string().swap(record.json);
      }
      if (record.problem.empty()) record.mode = requestGroup(record.json);
      // A batch of the first requests holds as many bytes as a block at most, so that long
      // requests go to the workers one by one rather than waiting for each other in one batch.
      if (held_.empty() || held_.back()->input.records.size() == kFirstBatchRequests ||
          held_.back()->inputCharge() >= blockBytes_) {
        held_.push_back(newBatch());
      }
      held_.back()->input.records.push_back(std::move(record));
      held_.back()->input.bytesRead = json_->bytesRead();
      ++records;
    }
  }
  for (const auto& batch : held_) {
    for (const InputRecord& record : batch->input.records) {
      if (first.size() < kFirstRequests) first.push_back(&record);
    }
  }
  if (stopSignal() != 0) return Status::Ok();

  // The modes of the records read so far, in the order met (--mode first when given).
  std::vector<const SchemaMode*> modesMet;
  if (!options_.mode.empty()) modesMet.push_back(schema_.findMode(options_.mode));
  std::vector<const SchemaMode*> rowModes;
  for (const InputRecord* record : first) {
    const SchemaMode* mode = record->problem.empty() ? schema_.findMode(record->mode) : nullptr;
    for (auto* modes : {&modesMet, &rowModes}) {
      if (mode != nullptr && std::find(modes->begin(), modes->end(), mode) == modes->end()) {
        modes->push_back(mode);
      }
    }
  }
  if (rowModes.empty() && !options_.mode.empty()) rowModes = modesMet;
  if (csv_ && !csv_->empty() && !rowModes.empty()) headerWarnings_ = checkHeader(csv_->layout(), rowModes, options_.applySchema, options_.keep);
  if (csv_) {
    headerNotes_ = csv_->layout().readAs();
    DateColumnCheck dates(settings_.csv->layout);
    for (const auto& batch : held_) dates.look(batch->input, options_.delimiter);
    headerNotes_.insert(headerNotes_.end(), dates.notes().begin(), dates.notes().end());
    headerWarnings_.insert(headerWarnings_.end(), dates.warnings().begin(), dates.warnings().end());
  }

  if (options_.csvOutput || options_.spellRows) {
    // With --mode the columns are that mode's.
    settings_.shape = options_.mode.empty() ? CsvOutputShape(modesMet, options_.delimiter)
                                            : CsvOutputShape(modesMet.front(), options_.delimiter);
    for (const SchemaMode& mode : schema_.modes) {
      settings_.missingColumns[mode.name] = settings_.shape->missingFields(mode);
    }
    for (const std::string& name : options_.keep) {
      if (outputHasColumn(*settings_.shape, name)) {
        optionRefused_ = true;
        return Status::Error("has its column " + name + " kept (--keep), but the output has a column " + name + " of its own");
      }
    }
    settings_.shape->keep(options_.keep);
    settings_.shape->setCells(options_.csvCells);
    if (csv_ && options_.applySchema) settings_.shape->addDefaulted();
  }
  return Status::Ok();
}

GroupingOutcome GroupingRun::run(const RunFiles& files) {
  if (files.unbundled.isOpen()) files.unbundled.write(unbundledHeader(options_.delimiter));
  if (files.errors.isOpen()) files.errors.write(errorsHeader(options_.delimiter));
  if (settings_.shape) {
    if (options_.csvOutput) files.answers.write(settings_.shape->episodeHeader());
    if (files.spells.isOpen()) files.spells.write(settings_.shape->spellHeader());
  }

  OutputSink output(files);
  ProgressSink progress(options_.inputSize);
  ProblemSink problems(settings_, options_.progress ? &progress : nullptr);
  TotalsSink totals;
  std::vector<RecordSink*> chain = {&output, &problems, &totals};
  if (options_.progress) chain.push_back(&progress);
  SinkChain sinks(std::move(chain));

  GroupingOutcome outcome;
  {
    GroupingEngine engine(options_.jobs, 2, kBytesInFlight);
    SinkThread consumer(engine, sinks);
    // An input that shrank ends part way through a record, which is no fault of the input: the
    // records read where it changed are not grouped (nor named), and the run ends naming the
    // change. The first records were read (gathered spells: all of them) before the run.
    bool changed = !inputIdentity_.check().ok();
    if (!changed) {
      for (std::unique_ptr<RecordBatch>& batch : held_) {
        const std::size_t charge = batch->inputCharge();
        engine.submit(std::move(batch), charge);
      }
    }
    held_.clear();
    while (!changed && stopSignal() == 0 && !output.failed()) {
      std::unique_ptr<RecordBatch> batch(static_cast<RecordBatch*>(engine.spare().release()));
      if (batch) {
        batch->clear();
      } else {
        batch = newBatch();
      }
      if (!readBlock(batch->input)) break;
      if (!inputIdentity_.check().ok()) break;
      const std::size_t charge = batch->inputCharge();
      engine.submit(std::move(batch), charge);
    }
    engine.close();
    outcome.problem = consumer.join();
  }
  progress.clear();
  problems.finish();
  outcome.summary = totals.summary();
  outcome.encodingNotes = encodingNotes(csv_ ? csv_->lines() : json_->lines());
  if (options_.report) outcome.tally = totals.tally();
  const bool readFailed = csv_ ? csv_->failed() || (gathered_ && gathered_->failed()) : json_->failed();
  if (stopSignal() != 0) {
    outcome.ending = GroupingOutcome::Ending::Stopped;
  } else if (!outcome.problem.empty()) {
    outcome.ending = GroupingOutcome::Ending::GroupingFailed;
  } else if (output.failed() || files.answers.failed() || files.spells.failed() ||
             files.unbundled.failed() || files.errors.failed()) {
    outcome.ending = GroupingOutcome::Ending::WriteFailed;
  } else if (readFailed) {
    outcome.ending = GroupingOutcome::Ending::ReadFailed;
    outcome.readError = csv_ ? (csv_->failed() ? csv_->error() : gathered_->error()) : json_->error();
  } else if (Status same = inputIdentity_.check(); !same.ok()) {
    outcome.ending = GroupingOutcome::Ending::InputChanged;
    outcome.problem = same.message();
  }
  return outcome;
}

}  // namespace marrowby::host
