#include "host/grouping/ProblemSink.h"

#include <algorithm>
#include <cstdio>

#include "host/base/TerminalText.h"

namespace marrowby::host {

namespace {

// Problems are listed one by one up to this many; the rest only counted.
constexpr std::uint64_t kListedProblems = 50;
// Warnings of one kind are listed up to this many, apart from the problems.
constexpr std::uint64_t kListedWarningsOfAKind = 20;

const char kWarning[] = "warning: ";

// The kind of a warning line ("marrowby: in.csv, line 9: warning: SpellId E1 comes back ... (first
// seen on line 2) ..."): its words after "warning: ", without the SpellId named and without
// numbers, so that every spell that comes back is one kind. "" when the line is no warning.
std::string warningKind(const std::string& line) {
  const std::size_t at = line.find(", line ");
  if (at == std::string::npos) return std::string();
  const std::size_t colon = line.find(": ", at);
  if (colon == std::string::npos || line.compare(colon + 2, sizeof kWarning - 1, kWarning) != 0) {
    return std::string();
  }
  std::string kind;
  bool dropNext = false;
  std::size_t start = colon + 2 + sizeof kWarning - 1;
  while (start < line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    const std::string word = line.substr(start, end - start);
    start = end + 1;
    const bool numeric = word.find_first_of("0123456789") != std::string::npos;
    if (!dropNext && !numeric) kind += word + ' ';
    dropNext = word == "SpellId";
  }
  return kind;
}

// A problem line names SpellIds and cells of the input: all of it but the line feed that ends it
// is escaped for the terminal.
void printLine(const std::string& line) {
  const bool ended = !line.empty() && line.back() == '\n';
  std::string text = escapeControls(std::string_view(line).substr(0, line.size() - (ended ? 1 : 0)));
  if (ended) text += '\n';
  std::fputs(text.c_str(), stderr);
}

// 99980 as "99,980".
std::string withThousands(std::uint64_t number) {
  std::string digits = std::to_string(number);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace

void ProblemSink::takeRecords(RecordBatch& batch) {
  if ((!batch.problems.empty() || !batch.uncoveredModes.empty()) && progress_ != nullptr) progress_->clear();
  for (const std::string& problem : batch.problems) {
    const std::string kind = warningKind(problem);
    if (kind.empty()) {
      if (problems_++ < kListedProblems) printLine(problem);
      continue;
    }
    auto found = std::find_if(warnings_.begin(), warnings_.end(),
                              [&kind](const auto& entry) { return entry.first == kind; });
    if (found == warnings_.end()) found = warnings_.insert(warnings_.end(), {kind, 0});
    if (found->second++ < kListedWarningsOfAKind) printLine(problem);
  }
  for (const auto& [mode, line] : batch.uncoveredModes) {
    if (!namedModes_.insert(mode).second) continue;
    const auto missing = settings_.missingColumns.find(mode);
    const std::string message =
        "marrowby: " + settings_.inputName + ", line " + std::to_string(line) + ": " + mode +
        " records have output fields that the CSV columns lack (" + missing->second +
        "); they are not written: name the mode with --mode, group each mode on its own, or write "
        "JSON lines\n";
    printLine(message);
  }
}

void ProblemSink::finish() {
  for (const auto& [kind, count] : warnings_) {
    if (count <= kListedWarningsOfAKind) continue;
    const std::string message =
        "marrowby: ... and " + withThousands(count - kListedWarningsOfAKind) + " more like it\n";
    std::fputs(message.c_str(), stderr);
  }
  if (problems_ > kListedProblems) {
    std::fprintf(stderr, "marrowby: ... and %llu more problems in the input\n",
                 static_cast<unsigned long long>(problems_ - kListedProblems));
  }
}

}  // namespace marrowby::host
