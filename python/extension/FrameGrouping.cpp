#include "FrameGrouping.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace marrowby::python {

namespace {

constexpr std::size_t kSpellsPerRun = 512;

}  // namespace

std::size_t runCount(std::size_t spells) { return (spells + kSpellsPerRun - 1) / kSpellsPerRun; }

AnswerChunk::AnswerChunk(const GroupingInput& input)
    : answers(*input.shape),
      input_(input),
      spellIds_(input.table->find("SpellId")),
      episodeIds_(input.table->find("Id")),
      builder_(*input.layout, input.applySchema) {}

void AnswerChunk::group() {
  if (!pool_) {
    buffer_.resize(64 * 1024);
    poolBuffer_.resize(256 * 1024);
    pool_.emplace(poolBuffer_.data(), poolBuffer_.size());
  }
  answers.clear();
  summary = host::GroupSummary();
  try {
    groupRun();
    input_.total->add(summary);
    if (input_.release != nullptr) input_.release->runEnded();
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("grouping failed: ") + error.what());
  }
}

void AnswerChunk::groupRun() {
  const TextTable& table = *input_.table;
  const std::vector<TextColumn>& columns = table.columns;
  cells_.resize(columns.size());
  host::ResponseSinks sinks;
  sinks.visitor = &answers;
  // The runs are mostly of one mode: its rules and counts are looked up once per change.
  const std::string* lastMode = nullptr;
  const host::ModeInputRules* rules = nullptr;
  host::ModeCounts* modeCounts = nullptr;

  for (std::size_t s = firstSpell; s < firstSpell + spellCount; ++s) {
    const FrameSpell& spell = input_.plan->spells[s];
    if (lastMode == nullptr || *lastMode != spell.mode) {
      lastMode = &spell.mode;
      auto found = input_.rules->find(spell.mode);
      rules = found == input_.rules->end() ? nullptr : &found->second;
      modeCounts = &summary.modes[spell.mode];
    }
    const std::string_view spellId = spellIds_->cell(spell.firstRow);
    builder_.start(spell.mode, spellId, rules);
    if (input_.applySchema) rowDefaulted_.resize(spell.rows);
    for (std::size_t row = spell.firstRow; row < spell.firstRow + spell.rows; ++row) {
      for (std::size_t c = 0; c < columns.size(); ++c) cells_[c] = columns[c].cell(row);
      builder_.addRow(cells_.data(), cells_.size());
      if (input_.applySchema) rowDefaulted_[row - spell.firstRow].assign(builder_.defaulted());
    }
    const char* request = builder_.finish();
    summary.rowsMissingRequired += builder_.rowsMissingRequired();

    const std::size_t length = input_.plugin->process(request, buffer_);
    const char* problem = nullptr;
    std::string mismatch;
    if (length == 0) {
      problem = "the plug-in wrote no answer";
    } else if (!host::digestResponse(buffer_.data(), length, sinks, summary, *pool_, modeCounts)) {
      problem = "the plug-in's answer is not a grouping answer";
    } else if (answers.lastSpellEpisodes() != spell.rows) {
      mismatch = "the plug-in's answer lists " + std::to_string(answers.lastSpellEpisodes()) +
                 " episodes for " + std::to_string(spell.rows) + " rows";
      problem = mismatch.c_str();
      answers.dropLastSpell();
    }
    if (problem != nullptr) {
      unansweredIds_.clear();
      for (std::size_t row = spell.firstRow; row < spell.firstRow + spell.rows; ++row) {
        unansweredIds_.push_back(episodeIds_ != nullptr ? episodeIds_->cell(row) : std::string_view());
      }
      answers.addUnanswered(spellId, unansweredIds_, problem);
      ++summary.malformedRecords;
    }
    if (input_.applySchema) answers.addLastSpellDefaulted(rowDefaulted_);
  }
}

ChunkFeeder::ChunkFeeder(host::GroupingEngine& engine, const GroupingInput& input, std::size_t inFlight)
    : engine_(engine), input_(input), inFlight_(std::max<std::size_t>(1, inFlight)) {}

void ChunkFeeder::recycle(std::unique_ptr<host::GroupingBatch> chunk) {
  engine_.recycle(std::move(chunk));
  --out_;
  submit();
}

void ChunkFeeder::submit() {
  const std::size_t spells = input_.plan->spells.size();
  while (!closed_ && out_ < inFlight_ && nextSpell_ < spells) {
    std::unique_ptr<host::GroupingBatch> batch = engine_.spare();
    if (!batch) batch = std::make_unique<AnswerChunk>(input_);
    auto& chunk = static_cast<AnswerChunk&>(*batch);
    chunk.firstSpell = nextSpell_;
    chunk.spellCount = std::min(kSpellsPerRun, spells - nextSpell_);
    nextSpell_ += chunk.spellCount;
    engine_.submit(std::move(batch));
    ++out_;
  }
  if (!closed_ && nextSpell_ >= spells) {
    engine_.close();
    closed_ = true;
  }
}

}  // namespace marrowby::python
