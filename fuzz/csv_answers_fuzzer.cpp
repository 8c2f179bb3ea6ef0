// The whole CSV road of "marrowby group" on any bytes: decoded from the encoding the first byte
// chooses, read through a small line buffer, built into requests, grouped by a processor prepared
// with the demo tables, and written back as the CSV outputs (episodes, spells, unbundled HRGs,
// errors). What must hold whatever the bytes (NULs, control bytes, bytes of another encoding):
// - every request is JSON, and every answer too;
// - a SpellId and an Id come back whole: the answer's "Id" is the row's cell, byte for byte;
// - every CSV output reads back as rows of its header's width, whose SpellId and Id cells, read
//   back without the spreadsheet guard, are the answer's;
// - with the guard, no cell of any output begins as a formula would.
//
// The first byte: bits 0-2 the encoding (UTF-8, cp1252, Latin-1, UTF-16 of either byte order,
// whose byte order mark is put before the rest), bit 3 the schema applied, bit 4 raw cells, bit 5
// ';' as the delimiter.
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/answers/AnswerFields.h"
#include "host/input/CsvReader.h"
#include "host/input/CsvRequests.h"
#include "host/input/LineReader.h"
#include "host/input/RequestBuilder.h"
#include "host/output/LongOutputs.h"
#include "host/output/ResponseOutput.h"
#include "host/plugin/PluginSchema.h"
#include "plugin/Processor.h"
#include "tables/TableLoadError.h"

namespace {

using namespace marrowby::host;

marrowby::Processor* processor = nullptr;
PluginSchema* schema = nullptr;
std::map<std::string, ModeInputRules>* rules = nullptr;

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s: %.2000s\n", what, text.c_str());
  std::abort();
}

std::string tableFolder() {
  if (const char* folder = std::getenv("MARROWBY_FUZZ_TABLES")) return folder;
  return MARROWBY_SOURCE_DIR "/build/data/demo/";
}

// The records of a CSV text.
std::vector<std::vector<std::string>> readBack(const std::string& text, char delimiter) {
  std::vector<std::vector<std::string>> records;
  std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  if (file == nullptr) return records;
  LineReader lines(file, 61);
  CsvReader csv(lines, delimiter);
  std::vector<std::string> row;
  while (csv.next(row)) {
    if (csv.malformed()) fail("an output row does not read back", text);
    records.push_back(row);
  }
  std::fclose(file);
  return records;
}

// Reads an output back: every row as wide as the header, no cell a formula when guarded. The
// cells, unguarded, replace the rows.
std::vector<std::vector<std::string>> checkOutput(const std::string& header, const std::string& rows,
                                                  char delimiter, CsvCells cells) {
  std::vector<std::vector<std::string>> records = readBack(header + rows, delimiter);
  if (records.empty()) fail("an output lost its header", header);
  for (auto& record : records) {
    if (record.size() != records.front().size()) fail("an output row is not as wide as its header", header + rows);
    for (std::string& cell : record) {
      if (cells == CsvCells::Guarded) {
        if (looksLikeFormula(cell)) fail("a guarded cell begins as a formula", cell);
        unguardCsvField(cell);
      }
    }
  }
  records.erase(records.begin());
  return records;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  processor = new marrowby::Processor();
  try {
    if (!processor->Prepare(tableFolder().c_str())) std::fprintf(stderr, "csv answers fuzzer: tables not prepared\n");
  } catch (const marrowby::TableLoadError& error) {
    std::fprintf(stderr, "csv answers fuzzer: table load error: %s\n", error.what());
  }
  std::vector<char> text(1 << 20);
  const std::size_t n = processor->GetSchema(text.data(), text.size());
  schema = new PluginSchema();
  std::string error;
  if (n == 0 || n >= text.size() || !parseSchema(std::string(text.data(), n - 1), *schema, error)) {
    fail("no schema", error);
  }
  rules = new std::map<std::string, ModeInputRules>(inputRulesOf(*schema));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const InputEncoding kEncodings[] = {InputEncoding::Utf8,        InputEncoding::Windows1252,
                                             InputEncoding::Latin1,      InputEncoding::Utf16LittleEndian,
                                             InputEncoding::Utf16BigEndian, InputEncoding::Utf8,
                                             InputEncoding::Utf8,        InputEncoding::Windows1252};
  const InputEncoding encoding = kEncodings[data[0] & 7];
  const bool applySchema = (data[0] & 8) != 0;
  const CsvCells cells = (data[0] & 16) != 0 ? CsvCells::Raw : CsvCells::Guarded;
  const char delimiter = (data[0] & 32) != 0 ? ';' : ',';
  std::string input;
  if (encoding == InputEncoding::Utf16LittleEndian) input = "\xFF\xFE";
  if (encoding == InputEncoding::Utf16BigEndian) input = "\xFE\xFF";
  input.append(reinterpret_cast<const char*>(data + 1), size - 1);

  std::FILE* file = fmemopen(input.data(), input.size(), "rb");
  if (file == nullptr) return 0;
  LineReader lines(file, 61);
  if (encoding == InputEncoding::Windows1252 || encoding == InputEncoding::Latin1) lines.setEncoding(encoding);
  CsvReader csv(lines, delimiter);
  std::vector<std::string> header;
  CsvLayout layout;
  std::string error;
  if (!csv.next(header) || csv.malformed() || !layout.read(header, *schema, error)) {
    std::fclose(file);
    return 0;
  }
  const int idColumn = [&header] {
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (header[i] == "Id") return static_cast<int>(i);
    }
    return -1;
  }();
  std::vector<const SchemaMode*> modes;
  for (const SchemaMode& mode : schema->modes) modes.push_back(&mode);
  CsvOutputShape shape(modes, delimiter);
  shape.setCells(cells);
  RequestBuilder builder(layout, applySchema);
  static std::vector<char> answer(1 << 22);
  rapidjson::MemoryPoolAllocator<> pool;
  std::string episodeRows, spellRows, unbundledRows, errorRows;

  std::vector<std::vector<std::string>> rows;
  std::vector<std::string_view> views;
  std::vector<std::string> row;
  // Consecutive rows of one SpellId form a spell, of up to four rows.
  auto groupSpell = [&] {
    if (rows.empty()) return;
    const std::string mode = layout.group(rows.front()).empty() ? "APC" : layout.group(rows.front());
    const std::string& spellId = layout.spellId(rows.front());
    auto found = rules->find(mode);
    builder.start(mode, spellId, found == rules->end() ? nullptr : &found->second);
    for (const auto& cellsOfRow : rows) {
      views.assign(cellsOfRow.begin(), cellsOfRow.end());
      builder.addRow(views.data(), views.size());
    }
    const std::string request(builder.finish(), builder.length());
    rapidjson::Document parsed;
    parsed.Parse(request.c_str(), request.size());
    if (parsed.HasParseError() || !parsed.IsObject()) fail("a request is not JSON", request);

    const std::size_t n = processor->Process(nullptr, request.c_str(), answer.data(), answer.size());
    if (n == 0 || n >= answer.size()) fail("no answer", request);
    const std::string response(answer.data(), n - 1);
    rapidjson::Document document;
    document.Parse(response.c_str(), response.size());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("Episodes")) {
      fail("an answer is not a grouping answer", response);
    }
    if (document.HasMember("Id") && memberText(document, "Id") != spellId) fail("a SpellId came back changed", response);
    const auto& episodes = document["Episodes"];
    if (!applySchema && idColumn >= 0) {
      for (rapidjson::SizeType i = 0; i < episodes.Size() && i < rows.size(); ++i) {
        const std::string& id = rows[i][static_cast<std::size_t>(idColumn)];
        if (episodes[i].HasMember("Id") && memberText(episodes[i], "Id") != id) fail("an Id came back changed", response);
      }
    }

    const std::size_t before = episodeRows.size();
    ResponseSinks sinks;
    sinks.episodeRows = &episodeRows;
    sinks.spellRows = &spellRows;
    sinks.unbundledRows = &unbundledRows;
    sinks.errorRows = &errorRows;
    sinks.shape = &shape;
    sinks.requestMode = &mode;
    sinks.cells = cells;
    GroupSummary summary;
    std::string text = response;
    if (!digestResponse(text.data(), text.size(), sinks, summary, pool)) fail("an answer was not digested", response);
    const auto written = checkOutput(shape.episodeHeader(), episodeRows.substr(before), delimiter, cells);
    if (written.size() != episodes.Size()) fail("an episode row is missing", response);
    for (rapidjson::SizeType i = 0; i < episodes.Size(); ++i) {
      if (written[i][0] != memberText(document, "Id") || written[i][1] != memberText(episodes[i], "Id")) {
        fail("a SpellId or an Id was written changed", episodeRows.substr(before));
      }
    }
    rows.clear();
  };
  while (csv.next(row)) {
    if (csv.malformed()) continue;
    if (!rows.empty() && (rows.size() == 4 || layout.spellId(row) != layout.spellId(rows.front()) ||
                          layout.group(row) != layout.group(rows.front()))) {
      groupSpell();
    }
    rows.push_back(row);
  }
  groupSpell();
  std::fclose(file);
  checkOutput(shape.spellHeader(), spellRows, delimiter, cells);
  checkOutput(unbundledHeader(delimiter), unbundledRows, delimiter, cells);
  checkOutput(errorsHeader(delimiter), errorRows, delimiter, cells);
  return 0;
}
