#pragma once
// Reads one response of the plug-in: counts it into the summary and writes it out, as the JSON
// line itself or as CSV rows (one per episode, and one per spell for --spells).

#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "host/answers/GroupSummary.h"
#include "host/answers/ReportTally.h"
#include "host/input/CsvReader.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::host {

// The CSV columns of the output: the output fields of the modes it is made for, in the order
// met, each field once. delimiter separates the cells. Made for several modes, the rows also
// carry the mode of their request in a Group column, after SpellId and Id (spell rows: after
// SpellId); made for one, they have none. Kept input columns follow (keep()), and with the schema
// applied the episode rows end with a Defaulted column before Errors (addDefaulted()).
class CsvOutputShape {
 public:
  explicit CsvOutputShape(const SchemaMode* mode, char delimiter = ',');
  explicit CsvOutputShape(const std::vector<const SchemaMode*>& modes, char delimiter = ',');
  // The output fields of mode (episode and spell) that have no column, joined with ", ";
  // empty when every one has.
  std::string missingFields(const SchemaMode& mode) const;
  char delimiter() const { return delimiter_; }
  // The input columns copied into every row, after SpellId, Id and Group; names as in the header.
  void keep(std::vector<std::string> names) { kept_ = std::move(names); }
  // The episode rows name the fields that got the schema's default.
  void addDefaulted() { defaulted_ = true; }
  // How the header cells are written (the rows follow ResponseSinks::cells).
  void setCells(CsvCells cells) { cells_ = cells; }
  // "SpellId,Id,[Group,][<kept>,]Success,<episode fields>,[Defaulted,]Errors,SpellErrors" and
  // "SpellId,[Group,][<kept>,]Success,<spell fields>,Errors", each with a line feed.
  std::string episodeHeader() const;
  std::string spellHeader() const;
  bool groupColumn() const { return groupColumn_; }
  const std::vector<std::string>& episodeFields() const { return episodeFields_; }
  const std::vector<std::string>& spellFields() const { return spellFields_; }
  const std::vector<std::string>& kept() const { return kept_; }
  bool defaulted() const { return defaulted_; }

 private:
  std::vector<std::string> episodeFields_;
  std::vector<std::string> spellFields_;
  char delimiter_ = ',';
  bool groupColumn_ = false;
  std::vector<std::string> kept_;
  bool defaulted_ = false;
  CsvCells cells_ = CsvCells::Guarded;
};

// Receives every grouping answer that digestResponse has read and counted, as the parsed document
// (valid only during the call). The Python front keeps the answers as columns through it.
class ResponseVisitor {
 public:
  virtual ~ResponseVisitor() = default;
  virtual void visit(const rapidjson::Value& response) = 0;
};

struct ResponseSinks {
  std::string* jsonLines = nullptr;   // receives the response and a line feed
  std::string* episodeRows = nullptr; // receives CSV rows, with shape
  std::string* spellRows = nullptr;
  const CsvOutputShape* shape = nullptr;
  std::string* unbundledRows = nullptr;  // one CSV row per unbundled HRG (LongOutputs.h)
  std::string* errorRows = nullptr;      // one CSV row per error
  ReportTally* tally = nullptr;          // the figures of the grouping report
  // The "Group" of the request, for the tally and the Group column of the CSV rows.
  const std::string* requestMode = nullptr;
  // The SpellId of the request, for the CSV rows of an answer that carries none. May be null.
  const std::string* requestSpellId = nullptr;
  const std::string* tallyBy = nullptr;  // the spell's --report-by value, for the tally; may be null
  ResponseVisitor* visitor = nullptr;  // may be null
  // Per row of the spell's request, in the answer's episode order: the cells of the shape's kept
  // columns (shape->kept().size() per row, one row after another) and the fields that got a
  // default. May be null; an episode past their rows gets empty cells.
  const std::vector<std::string>* keptCells = nullptr;
  const std::vector<std::string>* defaulted = nullptr;
  CsvCells cells = CsvCells::Guarded;  // of every CSV row written
  char delimiter = ',';  // of the unbundled and errors rows when there is no shape
};

// Counts and writes one response; byMode, when given, receives the counts of the answer's mode
// too (an entry of summary.modes, or any other). False when the response is not a grouping answer (the plug-in
// answers "{}" to a request it cannot read); nothing is counted or written as CSV then, and the
// JSON line still is, so that output lines stay aligned with input lines.
// pool is the calling thread's allocator, emptied and reused for every response (a document's
// pool only grows, so one document kept for all responses would hold them all).
// REQUIRES: text is NUL-terminated at length and may be overwritten (it is parsed in place,
// after the JSON line was copied out).
bool digestResponse(char* text, std::size_t length, const ResponseSinks& sinks,
                    GroupSummary& summary, rapidjson::MemoryPoolAllocator<>& pool,
                    ModeCounts* byMode = nullptr);

// An error object as one readable text: "Diagnosis[1]: is invalid (Q999)".
std::string errorText(const rapidjson::Value& error);

}  // namespace marrowby::host
