#include "host/grouping/GroupPipeline.h"

#include <atomic>
#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include <rapidjson/reader.h>

#include "host/base/StopSignals.h"

namespace marrowby::host {

namespace {

constexpr std::size_t kBatchRequests = 1024;
constexpr std::size_t kBatchBytes = 1u << 20;
constexpr unsigned kBatchesPerWorker = 2;
// CSV rows kept for reuse, at most: about two batches' worth.
constexpr std::size_t kSpentRowsKept = 2 * kBatchRequests * 4;
// Problems are listed one by one up to this many; the rest only counted.
constexpr std::uint64_t kListedProblems = 50;

using Clock = std::chrono::steady_clock;

std::string lineMessage(const std::string& input, std::uint64_t line, const std::string& what) {
  return "marrowby: " + input + ", line " + std::to_string(line) + ": " + what + "\n";
}

// Reads a request only up to its top-level "Group" text.
struct GroupFinder : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, GroupFinder> {
  int depth = 0;
  bool atGroupKey = false;
  bool found = false;
  std::string group;
  bool Default() {
    atGroupKey = false;
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (atGroupKey) {
      group.assign(text, length);
      found = true;
      return false;  // stops the reader: nothing more is needed
    }
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    atGroupKey = depth == 1 && length == 5 && std::memcmp(text, "Group", 5) == 0;
    return true;
  }
  bool StartObject() {
    atGroupKey = false;
    ++depth;
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    --depth;
    return true;
  }
  bool StartArray() {
    atGroupKey = false;
    ++depth;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth;
    return true;
  }
};

}  // namespace

std::string requestGroup(const char* json, std::size_t length) {
  // Requests as hosts write them start with their "Group": read it without a parser.
  static constexpr char kLead[] = "{\"Group\":\"";
  constexpr std::size_t kLeadLength = sizeof kLead - 1;
  if (length >= kLeadLength && std::memcmp(json, kLead, kLeadLength) == 0) {
    const char* value = json + kLeadLength;
    const char* end = std::find_if(value, json + length, [](char c) { return c == '"' || c == '\\'; });
    if (end != json + length && *end == '"') return std::string(value, end);
  }
  GroupFinder finder;
  rapidjson::Reader reader;
  rapidjson::StringStream stream(json);
  reader.Parse(stream, finder);
  return finder.found ? finder.group : std::string();
}

std::string requestGroup(const std::string& json) { return requestGroup(json.c_str(), json.size()); }

struct GroupPipeline::Batch {
  std::uint64_t sequence = 0;
  std::uint64_t bytesRead = 0;
  std::vector<GroupRequest> requests;
  // Or JSON lines, each ending in a line feed, the first numbered firstLine.
  LineBlock lines;
  std::uint64_t firstLine = 0;
  std::string output;
  std::string spellsOutput;
  std::string unbundledOutput;
  std::string errorsOutput;
  GroupSummary summary;
  ReportTally tally;
  std::vector<std::string> problems;
  // Modes met whose output fields the CSV columns lack, with the line of their first record.
  std::vector<std::pair<std::string, std::uint64_t>> uncoveredModes;

  // Empties the batch for reuse, keeping the capacity of its texts and lists; the rows of its
  // CSV spells go to spentRows (when given) up to a bound.
  void reset(std::vector<std::vector<std::string>>* spentRows) {
    if (spentRows != nullptr) {
      for (GroupRequest& request : requests) {
        for (std::vector<std::string>& row : request.spell.rows) {
          if (spentRows->size() >= kSpentRowsKept) break;
          spentRows->push_back(std::move(row));
        }
      }
    }
    requests.clear();
    lines.clear();
    output.clear();
    spellsOutput.clear();
    unbundledOutput.clear();
    errorsOutput.clear();
    summary = GroupSummary();
    tally = ReportTally();
    problems.clear();
    uncoveredModes.clear();
  }
};

struct GroupPipeline::Shared {
  std::mutex mutex;
  std::condition_variable workReady;     // a batch is queued, or the input ended
  std::condition_variable batchDone;     // a batch was grouped, or the input ended
  std::condition_variable roomFree;      // a batch was written
  std::deque<std::unique_ptr<Batch>> queue;
  std::map<std::uint64_t, std::unique_ptr<Batch>> done;
  // Written batches, handed back to the reading thread: the request texts it allocated are freed or
  // reused there, never freed by another thread (which would contend for its allocator).
  std::vector<std::unique_ptr<Batch>> spare;
  std::size_t inFlight = 0;
  std::uint64_t submitted = 0;
  bool inputEnded = false;
  std::vector<std::thread> workers;
  std::thread writer;
  // Owned by the writer thread until it has been joined.
  GroupSummary summary;
  ReportTally tally;
  std::atomic<bool> writeFailed{false};
};

GroupPipeline::GroupPipeline(const GroupSettings& settings)
    : settings_(settings), shared_(std::make_unique<Shared>()), current_(std::make_unique<Batch>()) {
  if (settings_.jobs == 0) settings_.jobs = 1;
  // The stop signals go to the reading thread, whose blocking read they interrupt.
  SignalsBlocked blocked;
  for (unsigned i = 0; i < settings_.jobs; ++i) shared_->workers.emplace_back([this] { work(); });
  shared_->writer = std::thread([this] { write(); });
}

GroupPipeline::~GroupPipeline() {
  GroupSummary ignored;
  if (shared_->writer.joinable()) finish(ignored);
}

void GroupPipeline::add(GroupRequest&& request, std::uint64_t bytesRead) {
  currentBytes_ += request.json.size() + 64;
  for (const auto& row : request.spell.rows) {
    for (const std::string& cell : row) currentBytes_ += cell.size() + 8;
  }
  current_->requests.push_back(std::move(request));
  current_->bytesRead = bytesRead;
  if (current_->requests.size() >= kBatchRequests || currentBytes_ >= kBatchBytes) submit();
}

void GroupPipeline::addLines(LineBlock& lines, std::uint64_t firstLine, std::uint64_t bytesRead) {
  if (lines.empty()) return;
  submit();
  current_->lines.swap(lines);
  current_->firstLine = firstLine;
  current_->bytesRead = bytesRead;
  submit();
}

void GroupPipeline::submit() {
  if (current_->requests.empty() && current_->lines.empty()) return;
  current_->sequence = nextSequence_++;
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->roomFree.wait(lock, [this] {
      return shared_->inFlight < settings_.jobs * kBatchesPerWorker;
    });
    ++shared_->inFlight;
    ++shared_->submitted;
    shared_->queue.push_back(std::move(current_));
    if (!shared_->spare.empty()) {
      current_ = std::move(shared_->spare.back());
      shared_->spare.pop_back();
    }
  }
  shared_->workReady.notify_one();
  if (current_) {
    current_->reset(settings_.spentRows);
  } else {
    current_ = std::make_unique<Batch>();
  }
  currentBytes_ = 0;
}

// What one worker thread keeps from batch to batch.
struct GroupPipeline::Worker {
  std::vector<char> buffer = std::vector<char>(64 * 1024);
  std::string request;  // the request built from a CSV spell
  // A buffer of its own keeps the parse of an ordinary response off the heap.
  std::vector<char> poolBuffer = std::vector<char>(256 * 1024);
  rapidjson::MemoryPoolAllocator<> pool{poolBuffer.data(), poolBuffer.size()};
  ResponseSinks sinks;
  // The requests of a batch are mostly of one mode: its counts are looked up once per change.
  std::string lastMode;
  ModeCounts* modeCounts = nullptr;
};

void GroupPipeline::work() {
  Worker worker;
  for (;;) {
    std::unique_ptr<Batch> batch;
    {
      std::unique_lock<std::mutex> lock(shared_->mutex);
      shared_->workReady.wait(lock, [this] { return !shared_->queue.empty() || shared_->inputEnded; });
      if (shared_->queue.empty()) return;
      batch = std::move(shared_->queue.front());
      shared_->queue.pop_front();
    }
    ResponseSinks& sinks = worker.sinks;
    sinks = ResponseSinks();
    sinks.shape = settings_.shape;
    if (settings_.csvOutput) {
      sinks.episodeRows = &batch->output;
    } else {
      sinks.jsonLines = &batch->output;
    }
    if (settings_.spellsOutput != nullptr) sinks.spellRows = &batch->spellsOutput;
    if (settings_.unbundledOutput != nullptr) sinks.unbundledRows = &batch->unbundledOutput;
    if (settings_.errorsOutput != nullptr) sinks.errorRows = &batch->errorsOutput;
    if (settings_.report) sinks.tally = &batch->tally;
    worker.modeCounts = nullptr;
    groupRequests(*batch, worker);
    groupLines(*batch, worker);
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->done.emplace(batch->sequence, std::move(batch));
    }
    shared_->batchDone.notify_all();
  }
}

void GroupPipeline::groupRequests(Batch& batch, Worker& worker) {
  for (GroupRequest& item : batch.requests) {
    if (!item.warning.empty()) {
      batch.problems.push_back(lineMessage(settings_.inputName, item.line, item.warning));
    }
    if (item.splitSpell) ++batch.summary.spellsSplit;
    if (!item.problem.empty()) {
      ++batch.summary.malformedRecords;
      batch.problems.push_back(lineMessage(settings_.inputName, item.line, item.problem));
      // One output line per input line, also for a line that could not be sent.
      if (worker.sinks.jsonLines != nullptr && !settings_.csvInput) *worker.sinks.jsonLines += "{}\n";
      continue;
    }
    if (!settings_.csvInput && item.mode.empty()) item.mode = requestGroup(item.json);
    const char* text = item.json.c_str();
    if (settings_.csvInput) {
      auto rules = settings_.rules->find(item.spell.mode);
      batch.summary.rowsMissingRequired += buildCsvRequest(
          item.spell, *settings_.layout, rules == settings_.rules->end() ? nullptr : &rules->second,
          settings_.applySchema, worker.request);
      text = worker.request.c_str();
    }
    groupOne(batch, worker, item.line, item.mode, text);
  }
}

void GroupPipeline::groupLines(Batch& batch, Worker& worker) {
  std::string mode;
  char* next = batch.lines.data();
  char* const end = next + batch.lines.size();
  for (std::uint64_t line = batch.firstLine; next != end; ++line) {
    char* start = next;
    char* feed = static_cast<char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
    next = feed + 1;
    // The request is read in place: its line feed, and a carriage return before it, end it.
    if (feed != start && feed[-1] == '\r') --feed;
    *feed = '\0';
    const std::size_t length = static_cast<std::size_t>(feed - start);
    if (std::all_of(start, feed, [](char c) { return c == ' ' || c == '\t'; })) continue;
    mode = requestGroup(start, length);
    groupOne(batch, worker, line, mode, start);
  }
}

void GroupPipeline::groupOne(Batch& batch, Worker& worker, std::uint64_t line, const std::string& mode,
                             const char* request) {
  if (settings_.missingColumns != nullptr) {
    auto missing = settings_.missingColumns->find(mode);
    if (missing != settings_.missingColumns->end() && !missing->second.empty() &&
        std::none_of(batch.uncoveredModes.begin(), batch.uncoveredModes.end(),
                     [&mode](const auto& met) { return met.first == mode; })) {
      batch.uncoveredModes.emplace_back(mode, line);
    }
  }
  std::vector<char>& buffer = worker.buffer;
  worker.sinks.tallyMode = &mode;
  const std::size_t length = settings_.plugin->process(request, buffer);
  // The plug-in's answer to an unknown "Group" starts with its one spell error. Read before
  // the text is parsed in place.
  static const char kUnknownMode[] =
      "{\"Success\":false,\"Errors\":[{\"Field\":\"PLUGIN\",\"Message\":\"Unknown grouping method";
  const bool unknownMode = length >= sizeof kUnknownMode - 1 &&
                           std::memcmp(buffer.data(), kUnknownMode, sizeof kUnknownMode - 1) == 0;
  if (worker.modeCounts == nullptr || worker.lastMode != mode) {
    worker.lastMode = mode;
    worker.modeCounts = &batch.summary.modes[mode];
  }
  if (!digestResponse(buffer.data(), length, worker.sinks, batch.summary, worker.pool, worker.modeCounts)) {
    ++batch.summary.malformedRecords;
    batch.problems.push_back(lineMessage(
        settings_.inputName, line,
        "not a grouping request (a JSON object with a text \"Group\" and an object \"Spell\" "
        "whose \"Episodes\" is an array of objects)"));
    return;
  }
  if (unknownMode) {
    batch.problems.push_back(
        lineMessage(settings_.inputName, line, "the plug-in knows no such mode (\"Group\")"));
  }
}

void GroupPipeline::write() {
  const Clock::time_point start = Clock::now();
  Clock::time_point lastProgress = start;
  std::uint64_t nextToWrite = 0;
  std::uint64_t problems = 0;
  bool progressShown = false;
  std::set<std::string> namedModes;
  for (;;) {
    std::unique_ptr<Batch> batch;
    {
      std::unique_lock<std::mutex> lock(shared_->mutex);
      shared_->batchDone.wait(lock, [&] {
        return shared_->done.count(nextToWrite) != 0 ||
               (shared_->inputEnded && nextToWrite == shared_->submitted);
      });
      auto found = shared_->done.find(nextToWrite);
      if (found == shared_->done.end()) break;
      batch = std::move(found->second);
      shared_->done.erase(found);
    }
    ++nextToWrite;
    // After a failed write nothing more is written; the batches still in flight are only
    // drained, so that the reader is never left waiting.
    auto put = [this](OutputFile* file, const std::string& text) {
      if (file != nullptr && !shared_->writeFailed && !file->write(text)) shared_->writeFailed = true;
    };
    put(settings_.output, batch->output);
    put(settings_.spellsOutput, batch->spellsOutput);
    put(settings_.unbundledOutput, batch->unbundledOutput);
    put(settings_.errorsOutput, batch->errorsOutput);
    if ((!batch->problems.empty() || !batch->uncoveredModes.empty()) && progressShown) {
      std::fputs("\r\033[K", stderr);
      progressShown = false;
    }
    for (const std::string& problem : batch->problems) {
      if (problems++ < kListedProblems) std::fputs(problem.c_str(), stderr);
    }
    for (const auto& [mode, line] : batch->uncoveredModes) {
      if (!namedModes.insert(mode).second) continue;
      const auto missing = settings_.missingColumns->find(mode);
      std::fputs(lineMessage(settings_.inputName, line,
                             mode + " records have output fields that the CSV columns lack (" +
                                 missing->second +
                                 "); they are not written: name the mode with --mode, group each "
                                 "mode on its own, or write JSON lines")
                     .c_str(),
                 stderr);
    }
    shared_->summary.merge(batch->summary);
    if (settings_.report) shared_->tally.merge(batch->tally);
    const std::uint64_t bytesRead = batch->bytesRead;
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      --shared_->inFlight;
      shared_->spare.push_back(std::move(batch));
    }
    shared_->roomFree.notify_one();

    const Clock::time_point now = Clock::now();
    if (settings_.progress && now - lastProgress > std::chrono::milliseconds(250)) {
      lastProgress = now;
      const double seconds = std::chrono::duration<double>(now - start).count();
      const double rate = seconds > 0 ? static_cast<double>(shared_->summary.episodesRead) / seconds : 0;
      char line[160];
      int n = std::snprintf(line, sizeof line, "\r\033[Kmarrowby: %llu records, %.0f records/s",
                            static_cast<unsigned long long>(shared_->summary.episodesRead), rate);
      if (settings_.inputSize > 0 && bytesRead > 0 && bytesRead <= settings_.inputSize) {
        const double left = seconds * static_cast<double>(settings_.inputSize - bytesRead) /
                            static_cast<double>(bytesRead);
        std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ", %.0f s left", left);
      }
      std::fputs(line, stderr);
      progressShown = true;
    }
  }
  if (progressShown) std::fputs("\r\033[K", stderr);
  if (problems > kListedProblems) {
    std::fprintf(stderr, "marrowby: ... and %llu more problems in the input\n",
                 static_cast<unsigned long long>(problems - kListedProblems));
  }
}

bool GroupPipeline::finish(GroupSummary& summary) {
  submit();
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->inputEnded = true;
  }
  shared_->workReady.notify_all();
  shared_->batchDone.notify_all();
  for (std::thread& worker : shared_->workers) worker.join();
  shared_->workers.clear();
  shared_->batchDone.notify_all();
  shared_->writer.join();
  summary = shared_->summary;
  return !shared_->writeFailed;
}

bool GroupPipeline::failed() const { return shared_->writeFailed; }

const ReportTally& GroupPipeline::tally() const { return shared_->tally; }

}  // namespace marrowby::host
