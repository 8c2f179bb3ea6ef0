#pragma once
// Reads one response of the plug-in: counts it into the summary and writes it out, as the JSON
// line itself or as CSV rows (one per episode, and one per spell for --spells).

#include <string>

#include <rapidjson/document.h>

#include "GroupSummary.h"
#include "PluginSchema.h"

namespace marrowby::cli {

// The CSV columns of the output, from the output fields of one mode.
class CsvOutputShape {
 public:
  explicit CsvOutputShape(const SchemaMode* mode);
  // "SpellId,Id,Success,<episode fields>,Errors,SpellErrors" and "SpellId,Success,<spell
  // fields>,Errors", each with a line feed.
  std::string episodeHeader() const;
  std::string spellHeader() const;
  const std::vector<std::string>& episodeFields() const { return episodeFields_; }
  const std::vector<std::string>& spellFields() const { return spellFields_; }

 private:
  std::vector<std::string> episodeFields_;
  std::vector<std::string> spellFields_;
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
  ResponseVisitor* visitor = nullptr;  // may be null
};

// Counts and writes one response. False when the response is not a grouping answer (the plug-in
// answers "{}" to a request it cannot read); nothing is counted or written as CSV then, and the
// JSON line still is, so that output lines stay aligned with input lines.
// pool is the calling thread's allocator, emptied and reused for every response (a document's
// pool only grows, so one document kept for all responses would hold them all).
// REQUIRES: text is NUL-terminated at length and may be overwritten (it is parsed in place,
// after the JSON line was copied out).
bool digestResponse(char* text, std::size_t length, const ResponseSinks& sinks,
                    GroupSummary& summary, rapidjson::MemoryPoolAllocator<>& pool);

// An error object as one readable text: "Diagnosis[1]: is invalid (Q999)".
std::string errorText(const rapidjson::Value& error);

}  // namespace marrowby::cli
