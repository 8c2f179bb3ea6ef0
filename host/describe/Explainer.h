#pragma once
// Explains the records of an input through the plug-in's CS_Explain: each answer with the trace of
// its grouping, as a readable account (explainAccount) or as the raw answer, in input order. The
// input is read as for grouping, by the same readers and the same rules (JSON lines: one request
// per line, blank lines skipped; CSV: the consecutive rows of one SpellId and mode form one
// spell), one record at a time on the calling thread.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/Status.h"
#include "host/input/CsvBlockReader.h"
#include "host/input/CsvRequests.h"
#include "host/input/DateColumnCheck.h"
#include "host/input/InputReading.h"
#include "host/input/JsonLinesReader.h"
#include "host/input/RecordBlock.h"
#include "host/input/RequestBuilder.h"
#include "host/plugin/PluginLibrary.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::host {

struct ExplainSettings {
  bool csvInput = false;             // else JSON lines
  std::string mode;                  // CSV: the mode of rows without a Group cell (may be empty)
  char delimiter = ',';              // CSV
  ColumnMap columns;                 // CSV: renames the header's columns
  InputReading reading;              // the input's encoding, and (CSV) its slashed dates' order
  std::optional<std::string> spell;  // explain only the spell whose Id (CSV: SpellId) this is
  bool rawAnswers = false;           // each answer, "Trace" and all, as one JSON line
};

// What a run explained.
struct ExplainOutcome {
  std::uint64_t explained = 0;  // records sent to the plug-in (only those of the spell asked for)
  std::uint64_t malformed = 0;  // records that could not be sent, or that the plug-in found no request
  bool readFailed = false;      // the input could not be read to its end
  int readError = 0;            // the system's error number when it could not
  std::vector<std::string> encodingNotes;  // what the encoding made of some bytes (InputReading.h)
};

class Explainer {
 public:
  // Receives each problem of the input, one sentence that starts with its line ("line 4: ...").
  using ProblemReport = std::function<void(const std::string&)>;

  // REQUIRES: plugin, schema and input outlive the explainer; nothing else reads input.
  Explainer(const PluginLibrary& plugin, const PluginSchema& schema, std::FILE* input,
            ExplainSettings settings);
  ~Explainer();
  Explainer(const Explainer&) = delete;
  Explainer& operator=(const Explainer&) = delete;

  // CSV: reads the header; an error says what is wrong with it, to follow the input's name
  // ("has no CSV header line"). Ok at once for JSON lines.
  Status readHeader();
  // CSV: the columns read as a field that they name in another case, one note each.
  const std::vector<std::string>& headerNotes() const;
  // Explains every record to the end of the input: accounts (or raw answers), one per record and
  // each ended by a line feed, go to out; the records that cannot be explained, and the warnings
  // of those that are, go to report as they are met; so do the date columns of a CSV input
  // (DateColumnCheck), each named once before the first record that holds such a date, a warning
  // starting "warning: ". REQUIRES: readHeader() succeeded.
  ExplainOutcome run(std::ostream& out, const ProblemReport& report);

 private:
  void runJsonLines(std::ostream& out, const ProblemReport& report, ExplainOutcome& outcome);
  void runCsv(std::ostream& out, const ProblemReport& report, ExplainOutcome& outcome);
  // Explains one NUL-terminated request of length bytes that starts on line.
  void explainOne(std::uint64_t line, const char* request, std::size_t length, std::ostream& out,
                  const ProblemReport& report, ExplainOutcome& outcome);

  const PluginLibrary& plugin_;
  const PluginSchema& schema_;
  ExplainSettings settings_;
  std::unique_ptr<CsvBlockReader> csv_;
  std::unique_ptr<JsonLinesReader> json_;
  std::vector<char> buffer_;
  // CSV: kept from spell to spell.
  std::map<std::string, ModeInputRules> rules_;
  CsvLayout layout_;  // the header's, with the order of slashed dates
  std::unique_ptr<RequestBuilder> builder_;
  std::unique_ptr<DateColumnCheck> dates_;  // over layout_
  std::size_t dateNotesSaid_ = 0;           // its notes and warnings reported so far
  std::size_t dateWarningsSaid_ = 0;
  RecordBlock block_;
  std::vector<std::string_view> cells_;
  std::vector<std::string> quotedCells_;
};

}  // namespace marrowby::host
