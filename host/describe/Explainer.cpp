#include "host/describe/Explainer.h"

#include <rapidjson/document.h>

#include <utility>

#include "host/describe/ExplainAccount.h"
#include "host/input/CsvRowCells.h"
#include "marrowby/protocol.h"

namespace marrowby::host {

namespace {

// One record at a time is explained: the blocks read are small.
constexpr std::size_t kBlockBytes = 256u << 10;

// The Spell's "Id" of a JSON request, or "" when it has none.
std::string spellIdOf(const char* request) {
  rapidjson::Document document;
  if (document.Parse(request).HasParseError() || !document.IsObject()) return {};
  auto spell = document.FindMember("Spell");
  if (spell == document.MemberEnd() || !spell->value.IsObject()) return {};
  auto id = spell->value.FindMember(MARROWBY_MEMBER_ID);
  return id != spell->value.MemberEnd() && id->value.IsString()
             ? std::string(id->value.GetString(), id->value.GetStringLength())
             : std::string();
}

std::string lineText(std::uint64_t line) { return "line " + std::to_string(line) + ": "; }

}  // namespace

Explainer::Explainer(const PluginLibrary& plugin, const PluginSchema& schema, std::FILE* input,
                     ExplainSettings settings)
    : plugin_(plugin), schema_(schema), settings_(std::move(settings)) {
  if (settings_.csvInput) {
    // A spell whose SpellId comes back is explained on its own, with a warning.
    csv_ = std::make_unique<CsvBlockReader>(input, kBlockBytes, settings_.mode, settings_.delimiter,
                                            /*strict=*/false);
  } else {
    json_ = std::make_unique<JsonLinesReader>(input, kBlockBytes);
  }
  if (csv_) csv_->setEncoding(settings_.reading.encoding);
  if (json_) json_->setEncoding(settings_.reading.encoding);
}

Explainer::~Explainer() = default;

Status Explainer::readHeader() {
  if (!csv_) return Status::Ok();
  if (Status header = csv_->readHeader(schema_, CsvBlockReader::DelimiterChoice::Fixed, settings_.columns); !header.ok()) {
    return header;
  }
  rules_ = inputRulesOf(schema_);
  layout_ = csv_->layout();
  layout_.setDateOrder(settings_.reading.dateOrder);
  builder_ = std::make_unique<RequestBuilder>(layout_, /*applySchema=*/false);
  dates_ = std::make_unique<DateColumnCheck>(layout_);
  return Status::Ok();
}

const std::vector<std::string>& Explainer::headerNotes() const {
  static const std::vector<std::string> kNone;
  return csv_ ? csv_->layout().readAs() : kNone;
}

ExplainOutcome Explainer::run(std::ostream& out, const ProblemReport& report) {
  ExplainOutcome outcome;
  if (csv_) {
    runCsv(out, report, outcome);
    outcome.readFailed = csv_->failed();
    outcome.readError = csv_->error();
  } else {
    runJsonLines(out, report, outcome);
    outcome.readFailed = json_->failed();
    outcome.readError = json_->error();
  }
  outcome.encodingNotes = encodingNotes(csv_ ? csv_->lines() : json_->lines());
  return outcome;
}

void Explainer::runJsonLines(std::ostream& out, const ProblemReport& report, ExplainOutcome& outcome) {
  InputRecord record;
  while (json_->nextRequest(record)) {
    if (!record.problem.empty()) {
      ++outcome.malformed;
      report(lineText(record.line) + record.problem + "; not explained");
      continue;
    }
    if (settings_.spell && spellIdOf(record.json.c_str()) != *settings_.spell) continue;
    explainOne(record.line, record.json.c_str(), record.json.size(), out, report, outcome);
  }
}

void Explainer::runCsv(std::ostream& out, const ProblemReport& report, ExplainOutcome& outcome) {
  const std::size_t spellIdColumn = static_cast<std::size_t>(csv_->layout().spellIdColumn());
  while (csv_->next(block_)) {
    dates_->look(block_, settings_.delimiter);
    for (; dateNotesSaid_ < dates_->notes().size(); ++dateNotesSaid_) report(dates_->notes()[dateNotesSaid_]);
    for (; dateWarningsSaid_ < dates_->warnings().size(); ++dateWarningsSaid_) {
      report("warning: " + dates_->warnings()[dateWarningsSaid_]);
    }
    for (const InputRecord& record : block_.records) {
      if (!record.problem.empty()) {
        ++outcome.malformed;
        report(lineText(record.line) + record.problem + "; not explained");
        continue;
      }
      bool chosen = true;
      for (std::size_t r = 0; r < record.rowCount && chosen; ++r) {
        rowCells(block_, block_.rows[record.firstRow + r], settings_.delimiter, cells_, quotedCells_);
        if (r == 0) {
          // The spell's SpellId is that of its first row.
          const std::string_view spellId = cells_[spellIdColumn];
          chosen = !settings_.spell || spellId == *settings_.spell;
          if (!chosen) break;
          auto rules = rules_.find(record.mode);
          builder_->start(record.mode, spellId, rules == rules_.end() ? nullptr : &rules->second);
        }
        builder_->addRow(cells_.data(), cells_.size());
      }
      if (!chosen) continue;
      if (!record.warning.empty()) report(lineText(record.line) + record.warning);
      const char* request = builder_->finish();
      explainOne(record.line, request, builder_->length(), out, report, outcome);
    }
  }
}

void Explainer::explainOne(std::uint64_t line, const char* request, std::size_t length,
                           std::ostream& out, const ProblemReport& report, ExplainOutcome& outcome) {
  ++outcome.explained;
  const std::size_t n = plugin_.explain(request, buffer_);
  const std::string answer(buffer_.data(), n);
  // What is no grouping request is answered with its trace alone.
  static const char kTraceOnly[] = "{\"" MARROWBY_MEMBER_TRACE "\":";
  const bool noRequest = answer.rfind(kTraceOnly, 0) == 0;
  if (noRequest) {
    ++outcome.malformed;
    report(lineText(line) + "not a grouping request (an object with a text \"Group\" and an object "
           "\"Spell\"); answered {}");
  }
  if (settings_.rawAnswers) {
    out << answer << '\n';
  } else if (!noRequest) {
    out << explainAccount(std::string(request, length), answer) << '\n';
  }
}

}  // namespace marrowby::host
