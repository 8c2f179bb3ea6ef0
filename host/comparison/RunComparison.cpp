#include "host/comparison/RunComparison.h"

#include <algorithm>
#include <cstdio>

#include "host/plugin/ModeOrder.h"

namespace marrowby::host {

namespace {

constexpr std::size_t kListedMoves = 20;

std::string countLine(const char* label, std::uint64_t count) {
  char line[96];
  std::snprintf(line, sizeof line, "  %-18s %10llu\n", label, static_cast<unsigned long long>(count));
  return line;
}

std::string block(const ComparisonCounts& c) {
  std::string text;
  text += countLine("records in both:", c.inBoth);
  text += countLine("unchanged:", c.unchanged);
  text += countLine("HRG changed:", c.hrgChanged);
  text += countLine("Success changed:", c.successChanged);
  if (c.errorsChanged > 0) text += countLine("errors changed:", c.errorsChanged);
  if (c.fieldsChanged > 0) text += countLine("other fields:", c.fieldsChanged);
  text += countLine("only in OLD:", c.onlyOld);
  text += countLine("only in NEW:", c.onlyNew);
  const std::vector<HrgMove> moves = rankedMoves(c);
  if (!moves.empty()) {
    text += "  most frequent HRG moves (OLD -> NEW):\n";
    for (std::size_t i = 0; i < moves.size() && i < kListedMoves; ++i) {
      char line[160];
      std::snprintf(line, sizeof line, "    %8llu  %s -> %s\n",
                    static_cast<unsigned long long>(moves[i].count),
                    moves[i].from.empty() ? "(none)" : moves[i].from.c_str(),
                    moves[i].to.empty() ? "(none)" : moves[i].to.c_str());
      text += line;
    }
    if (moves.size() > kListedMoves) {
      text += "    (" + std::to_string(moves.size() - kListedMoves) + " more moves)\n";
    }
  }
  return text;
}

}  // namespace

void ComparisonCounts::add(const ComparisonCounts& other) {
  inBoth += other.inBoth;
  unchanged += other.unchanged;
  hrgChanged += other.hrgChanged;
  successChanged += other.successChanged;
  errorsChanged += other.errorsChanged;
  fieldsChanged += other.fieldsChanged;
  onlyOld += other.onlyOld;
  onlyNew += other.onlyNew;
  for (const auto& [move, count] : other.moves) moves[move] += count;
}

std::vector<HrgMove> rankedMoves(const ComparisonCounts& counts) {
  std::vector<HrgMove> moves;
  for (const auto& [pair, count] : counts.moves) {
    const std::size_t tab = pair.find('\t');
    moves.push_back({pair.substr(0, tab), pair.substr(tab + 1), count});
  }
  std::sort(moves.begin(), moves.end(), [](const HrgMove& a, const HrgMove& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.from != b.from ? a.from < b.from : a.to < b.to;
  });
  return moves;
}

bool RunComparison::both(const GroupedRecord& old, const GroupedRecord& now) {
  ComparisonCounts& counts = byMode_[now.mode.empty() ? old.mode : now.mode];
  ++counts.inBoth;
  const bool hrg = old.hrg != now.hrg;
  const bool success = old.success != now.success;
  const bool errors = old.errors != now.errors;
  const bool fields = old.fields != now.fields;
  if (hrg) {
    ++counts.hrgChanged;
    ++counts.moves[old.hrg + '\t' + now.hrg];
  }
  if (success) ++counts.successChanged;
  if (!hrg && !success && errors) ++counts.errorsChanged;
  if (!hrg && !success && !errors && fields) ++counts.fieldsChanged;
  const bool changed = hrg || success || errors || fields;
  if (!changed) ++counts.unchanged;
  return changed;
}

void RunComparison::onlyOld(const GroupedRecord& old) { ++byMode_[old.mode].onlyOld; }

void RunComparison::onlyNew(const GroupedRecord& now) { ++byMode_[now.mode].onlyNew; }

ComparisonCounts RunComparison::total() const {
  ComparisonCounts total;
  for (const auto& entry : byMode_) total.add(entry.second);
  return total;
}

std::vector<std::string> RunComparison::modes() const {
  std::vector<std::string> modes;
  for (const auto& entry : byMode_) modes.push_back(entry.first);
  std::stable_sort(modes.begin(), modes.end(), [](const std::string& a, const std::string& b) {
    return modeRank(a) < modeRank(b);
  });
  return modes;
}

std::string comparisonText(const RunComparison& comparison, const std::string& oldName,
                           const std::string& newName) {
  std::string text = "Compared OLD " + oldName + "\n    with NEW " + newName + "\n";
  const std::vector<std::string> modes = comparison.modes();
  for (const std::string& mode : modes) {
    text += "\n" + (mode.empty() ? std::string("mode not known (name it with --mode)") : mode) + "\n";
    text += block(comparison.byMode().at(mode));
  }
  if (modes.size() != 1) {
    text += "\nall modes\n" + block(comparison.total());
  }
  return text;
}

}  // namespace marrowby::host
