#include "FrameGrouping.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace marrowby::python {

namespace {

constexpr std::size_t kSpellsPerRun = 256;
// Runs grouped but not yet taken, per thread: bounds the memory when the taker is slower.
constexpr std::size_t kRunsAheadPerThread = 4;

}  // namespace

struct FrameGrouping::Shared {
  std::mutex mutex;
  std::condition_variable runDone;   // a run was grouped, or a thread failed
  std::condition_variable runTaken;  // a run was taken, or the grouping stops
  std::map<std::size_t, std::unique_ptr<AnswerChunk>> done;
  std::vector<std::unique_ptr<AnswerChunk>> spent;  // read by the caller, to be freed
  std::size_t runs = 0;
  std::size_t nextToGroup = 0;
  std::size_t nextToTake = 0;
  std::size_t aheadLimit = 0;
  bool stopping = false;
  std::string failure;
  std::vector<std::thread> threads;
};

FrameGrouping::FrameGrouping(const GroupingInput& input, unsigned jobs)
    : input_(input), shared_(std::make_unique<Shared>()) {
  if (jobs == 0) jobs = 1;
  const std::size_t spells = input_.plan->spells.size();
  shared_->runs = (spells + kSpellsPerRun - 1) / kSpellsPerRun;
  shared_->aheadLimit = kRunsAheadPerThread * jobs;
  for (unsigned i = 0; i < jobs; ++i) shared_->threads.emplace_back([this] { work(); });
}

FrameGrouping::~FrameGrouping() { stop(); }

void FrameGrouping::stop() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->runTaken.notify_all();
  for (std::thread& thread : shared_->threads) thread.join();
  shared_->threads.clear();
}

std::unique_ptr<AnswerChunk> FrameGrouping::next() {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  if (shared_->nextToTake >= shared_->runs) return nullptr;
  shared_->runDone.wait(lock, [this] {
    return shared_->done.count(shared_->nextToTake) != 0 || !shared_->failure.empty();
  });
  if (!shared_->failure.empty()) throw std::runtime_error(shared_->failure);
  auto found = shared_->done.find(shared_->nextToTake);
  std::unique_ptr<AnswerChunk> chunk = std::move(found->second);
  shared_->done.erase(found);
  ++shared_->nextToTake;
  lock.unlock();
  shared_->runTaken.notify_all();
  return chunk;
}

void FrameGrouping::recycle(std::unique_ptr<AnswerChunk> chunk) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->spent.push_back(std::move(chunk));
  }
  shared_->runTaken.notify_one();
}

void FrameGrouping::work() {
  for (;;) {
    std::size_t run = 0;
    std::vector<std::unique_ptr<AnswerChunk>> spent;
    {
      std::unique_lock<std::mutex> lock(shared_->mutex);
      spent.swap(shared_->spent);
      shared_->runTaken.wait(lock, [this] {
        return shared_->stopping || shared_->nextToGroup >= shared_->runs ||
               shared_->nextToGroup < shared_->nextToTake + shared_->aheadLimit;
      });
      if (shared_->stopping || shared_->nextToGroup >= shared_->runs) return;
      run = shared_->nextToGroup++;
    }
    spent.clear();
    auto chunk = std::make_unique<AnswerChunk>(*input_.shape);
    chunk->firstSpell = run * kSpellsPerRun;
    chunk->spellCount = std::min(kSpellsPerRun, input_.plan->spells.size() - chunk->firstSpell);
    std::string failure;
    try {
      groupRun(*chunk);
    } catch (const std::exception& error) {
      failure = std::string("grouping failed: ") + error.what();
    }
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      if (!failure.empty()) {
        shared_->failure = failure;
        shared_->stopping = true;
      } else {
        shared_->done.emplace(run, std::move(chunk));
      }
    }
    shared_->runDone.notify_all();
    if (!failure.empty()) {
      shared_->runTaken.notify_all();
      return;
    }
  }
}

void FrameGrouping::groupRun(AnswerChunk& chunk) {
  const TextTable& table = *input_.table;
  const TextColumn* ids = table.find("Id");
  host::CsvSpell spell;
  std::string request;
  std::vector<char> buffer(64 * 1024);
  std::vector<char> poolBuffer(256 * 1024);
  rapidjson::MemoryPoolAllocator<> pool(poolBuffer.data(), poolBuffer.size());
  host::ResponseSinks sinks;
  sinks.visitor = &chunk.answers;

  for (std::size_t s = chunk.firstSpell; s < chunk.firstSpell + chunk.spellCount; ++s) {
    const FrameSpell& frameSpell = input_.plan->spells[s];
    spell.spellId.assign(table.find("SpellId")->cell(frameSpell.firstRow));
    spell.mode = frameSpell.mode;
    spell.firstLine = frameSpell.firstRow;
    spell.rows.resize(frameSpell.rows);
    for (std::size_t r = 0; r < frameSpell.rows; ++r) {
      std::vector<std::string>& cells = spell.rows[r];
      cells.resize(table.columns.size());
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        cells[c].assign(table.columns[c].cell(frameSpell.firstRow + r));
      }
    }
    auto rules = input_.rules->find(spell.mode);
    chunk.summary.rowsMissingRequired += host::buildCsvRequest(
        spell, *input_.layout, rules == input_.rules->end() ? nullptr : &rules->second,
        input_.applySchema, request);

    const std::size_t length = input_.plugin->process(request.c_str(), buffer);
    std::string problem;
    if (length == 0) {
      problem = "the plug-in wrote no answer";
    } else if (!host::digestResponse(buffer.data(), length, sinks, chunk.summary, pool,
                                    &chunk.summary.modes[spell.mode])) {
      problem = "the plug-in's answer is not a grouping answer";
    } else if (chunk.answers.lastSpellEpisodes() != frameSpell.rows) {
      problem = "the plug-in's answer lists " + std::to_string(chunk.answers.lastSpellEpisodes()) +
                " episodes for " + std::to_string(frameSpell.rows) + " rows";
      chunk.answers.dropLastSpell();
    }
    if (!problem.empty()) {
      std::vector<std::string> episodeIds;
      for (std::size_t r = 0; r < frameSpell.rows; ++r) {
        episodeIds.emplace_back(ids != nullptr ? ids->cell(frameSpell.firstRow + r) : std::string_view());
      }
      chunk.answers.addUnanswered(spell.spellId, episodeIds, problem);
      ++chunk.summary.malformedRecords;
    }
  }
}

}  // namespace marrowby::python
