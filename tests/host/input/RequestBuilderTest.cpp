// The request of a spell from the cells of its rows: the items a row gives, the lists from
// numbered or joined cells, the schema's defaults and upper-casing, and texts escaped exactly as
// rapidjson's writer escapes them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "host/input/RequestBuilder.h"

namespace marrowby::testing {
namespace {

using host::CsvLayout;
using host::ModeInputRules;
using host::RequestBuilder;

// A schema of one mode whose input has a required "Age" (default "0", upper-cased for the test)
// and a list "Diagnosis" that is upper-cased.
host::PluginSchema testSchema() {
  host::PluginSchema schema;
  host::SchemaMode mode;
  mode.name = "APC";
  mode.inputEpisode = {
      {"Id", "string", {{"required", "true"}}},
      {"Age", "string", {{"required", "true"}, {"default", "0"}, {"uppercase", "true"}}},
      {"Diagnosis", "stringarray", {{"required", "true"}, {"uppercase", "true"}}},
  };
  schema.modes.push_back(mode);
  return schema;
}

std::string build(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows,
                  bool applySchema, std::size_t* missing = nullptr) {
  const host::PluginSchema schema = testSchema();
  CsvLayout layout;
  std::string error;
  EXPECT_TRUE(layout.read(header, schema, error)) << error;
  const auto rules = host::inputRulesOf(schema);
  RequestBuilder builder(layout, applySchema);
  builder.start("APC", "S1", &rules.at("APC"));
  for (const auto& row : rows) {
    const std::vector<std::string_view> cells(row.begin(), row.end());
    builder.addRow(cells.data(), cells.size());
  }
  const std::string request = builder.finish();
  EXPECT_EQ(request.size(), builder.length());
  if (missing != nullptr) *missing = builder.rowsMissingRequired();
  return request;
}

TEST(RequestBuilder, WritesTheItemsOfEachRow) {
  struct Case {
    const char* what;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    bool applySchema;
    std::string request;
    std::size_t missing;
  };
  const Case cases[] = {
      {"scalars, a numbered list with a gap and empty trailing cells",
       {"SpellId", "Id", "Age", "Diagnosis_1", "Diagnosis_2", "Diagnosis_3", "Other"},
       {{"S1", "E1", "34", "", "k297", "", "x"}},
       false,
       R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[{"Id":"E1","Age":"34","Other":"x","Diagnosis":["","k297"]}]}})",
       0},
      {"a joined list, an empty list and an empty Id are absent; rows missing a required field",
       {"SpellId", "Id", "Age", "Diagnosis"},
       {{"S1", "", "", "a;;b"}, {"S1", "E2", "5", ""}},
       false,
       R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[{"Diagnosis":["a","","b"]},{"Id":"E2","Age":"5"}]}})",
       2},
      {"the schema's default and upper-casing (defaults follow the row's scalars)",
       {"SpellId", "Id", "Age", "Diagnosis"},
       {{"S1", "E1", "", "k297;n17"}, {"S1", "E2", "ab", ""}},
       true,
       R"({"Group":"APC","Spell":{"Id":"S1","Episodes":[{"Id":"E1","Age":"0","Diagnosis":["K297","N17"]},{"Id":"E2","Age":"AB"}]}})",
       2},
      {"texts that need escapes",
       {"SpellId", "Id", "Age"},
       {{"S1", "a\"b\\c", std::string("\x01\t\n\r\b\f\x1f\x7f\xc3\xa9/", 12)}},
       false,
       "{\"Group\":\"APC\",\"Spell\":{\"Id\":\"S1\",\"Episodes\":[{\"Id\":\"a\\\"b\\\\c\",\"Age\":"
       "\"\\u0001\\t\\n\\r\\b\\f\\u001F\x7f\xc3\xa9/\\u0000\"}]}}",
       1},
  };
  for (const Case& c : cases) {
    std::size_t missing = 0;
    EXPECT_EQ(build(c.header, c.rows, c.applySchema, &missing), c.request) << c.what;
    EXPECT_EQ(missing, c.missing) << c.what;
  }
}

// Any bytes, the NUL among them, come out as rapidjson's writer writes them.
TEST(RequestBuilder, EscapesTextsAsTheJsonWriterDoes) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string value(1 + random() % 11, '\0');
    for (char& c : value) c = static_cast<char>(random() % 256);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    const std::string expected = std::string("{\"Group\":\"APC\",\"Spell\":{\"Id\":\"S1\",\"Episodes\":[{\"Id\":") +
                                 buffer.GetString() + "}]}}";
    EXPECT_EQ(build({"SpellId", "Id"}, {{"S1", value}}, false), expected);
  }
}

}  // namespace
}  // namespace marrowby::testing
