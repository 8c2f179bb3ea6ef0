// Any bytes as a CSV input of "marrowby group": read through a small line buffer (so records
// straddle its refills), split into records, mapped onto columns by a fixed schema and written as
// requests, with and without the schema's attributes. Every request must be a JSON object with a
// "Group" and a "Spell" whose "Episodes" is an array.
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/input/CsvReader.h"
#include "host/input/CsvRequests.h"
#include "host/input/LineReader.h"
#include "host/input/RequestBuilder.h"
#include "host/plugin/PluginSchema.h"

namespace {

using namespace marrowby::host;

const char* const kSchema = R"({"SchemaHeader":{"Format":"SpellEpisode","Version":"1.4"},"SpellEpisode":{"Modes":[
{"Name":"APC","Description":"a","MaxEpisodes":87,"HideSpellOutput":false,"InputSpellFields":[{"Name":"Id","Type":"string"}],
 "InputEpisodeFields":[{"Name":"Id","Type":"string","required":"true"},{"Name":"Age","Type":"string","required":"true","default":"25"},
  {"Name":"Diagnosis","Type":"stringarray","required":"true","requiredLimit":"1","uppercase":"true"},
  {"Name":"Procedure","Type":"stringarray","uppercase":"true"},{"Name":"SEX","Type":"string","default":"1","uppercase":"true"}],
 "OutputSpellFields":[{"Name":"Id","Type":"string"},{"Name":"HRG","Type":"string"}],"OutputEpisodeFields":[{"Name":"HRG","Type":"string"}]},
{"Name":"EM","Description":"e","MaxEpisodes":1,"HideSpellOutput":true,"InputSpellFields":[],
 "InputEpisodeFields":[{"Name":"Invest","Type":"stringarray"},{"Name":"Treat","Type":"stringarray"},{"Name":"Age","Type":"string","required":"true"}],
 "OutputSpellFields":[],"OutputEpisodeFields":[{"Name":"HRG","Type":"string"}]}]}})";

void check(const std::string& request) {
  rapidjson::Document document;
  document.Parse(request.c_str(), request.size());
  if (document.HasParseError() || !document.IsObject() || !document.HasMember("Group") ||
      !document.HasMember("Spell") || !document["Spell"].IsObject() ||
      !document["Spell"].HasMember("Episodes") || !document["Spell"]["Episodes"].IsArray()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const PluginSchema schema = [] {
    PluginSchema parsed;
    std::string error;
    if (!parseSchema(kSchema, parsed, error)) std::abort();
    return parsed;
  }();
  static const std::map<std::string, ModeInputRules> rules = inputRulesOf(schema);
  if (size == 0) return 0;
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (file == nullptr) return 0;
  LineReader lines(file, 61);
  CsvReader csv(lines);
  std::vector<std::string> header;
  CsvLayout layout;
  std::string error;
  if (csv.next(header) && !csv.malformed() && layout.read(header, schema, error)) {
    // The last rows read, up to three, as one spell.
    std::vector<std::vector<std::string>> rows;
    RequestBuilder plain(layout, false);
    RequestBuilder applied(layout, true);
    std::vector<std::string> row;
    std::vector<std::string_view> cells;
    while (csv.next(row)) {
      if (csv.malformed() || row.size() != header.size()) continue;
      rows.push_back(row);
      if (rows.size() > 3) rows.erase(rows.begin());
      const std::string mode = layout.group(rows.back()).empty() ? "APC" : layout.group(rows.back());
      auto found = rules.find(mode);
      for (RequestBuilder* builder : {&plain, &applied}) {
        builder->start(mode, layout.spellId(rows.back()), found == rules.end() ? nullptr : &found->second);
        for (const std::vector<std::string>& cellsOfRow : rows) {
          cells.assign(cellsOfRow.begin(), cellsOfRow.end());
          builder->addRow(cells.data(), cells.size());
        }
        const char* text = builder->finish();
        check(std::string(text, builder->length()));
      }
    }
  }
  std::fclose(file);
  return 0;
}
