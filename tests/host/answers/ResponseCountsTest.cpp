// The answer counts read in one pass without a document agree with those read from the parsed
// document (the path that the CSV outputs take), for the plug-in's own answers and for texts of
// every odd shape: members repeated, out of order or of another kind, and texts that are no answer.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "GroupToolSupport.h"
#include "host/answers/GroupSummary.h"
#include "host/output/ResponseOutput.h"

namespace marrowby {
namespace {

using host::GroupSummary;
using host::ModeCounts;
using host::ResponseSinks;

struct Counted {
  bool accepted = false;
  std::string summary;  // the summary as JSON: every count, HRG and error
  std::string modeSpells;
  std::string lines;
};

// Digests text with or without a spells file, which makes it read the answer as a document.
Counted digest(const std::string& text, bool asDocument) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  static const host::CsvOutputShape shape(std::vector<const host::SchemaMode*>{});
  std::string lines;
  std::string spells;
  ResponseSinks sinks;
  sinks.jsonLines = &lines;
  sinks.shape = &shape;
  if (asDocument) sinks.spellRows = &spells;
  GroupSummary summary;
  ModeCounts mode;
  rapidjson::MemoryPoolAllocator<> pool;
  Counted counted;
  counted.accepted = host::digestResponse(buffer.data(), text.size(), sinks, summary, pool, &mode);
  counted.summary = host::summaryJson(summary, host::RunFacts());
  counted.modeSpells = std::to_string(mode.spellsRead) + "/" + std::to_string(mode.episodesRead) + "/" +
                       std::to_string(mode.failedWithoutError) + "/" + std::to_string(mode.groupedWithoutHrg);
  counted.lines = lines;
  return counted;
}

TEST(ResponseCounts, AgreeWithTheDocumentForEveryShapeOfAnswer) {
  std::vector<std::string> texts = {
      R"({"Success":true,"Id":"S1","Episodes":[{"Id":"E1","Success":true,"HRG":"VB07Z"}]})",
      R"({"Success":false,"Errors":[{"Field":"Age","Message":"is blank","Value":"","Index":""}],"Episodes":[{"Id":"1","Success":false},{"Id":"2","Success":true}]})",
      R"({"Success":false,"Episodes":[{"Id":"1","Success":false},{"Id":"2","Success":false,"Errors":[{"Field":"SEX","Message":"is invalid"}],"HRG":"UZ01Z"}]})",
      // Spell errors after the episodes still mean the failed episodes have a reason.
      R"({"Episodes":[{"Success":false}],"Success":false,"Errors":[{"Field":"F","Message":"M"}]})",
      // Only the first member of a name counts.
      R"({"Success":true,"Success":false,"Episodes":[{"Success":true,"HRG":"AA01A","HRG":"BB02B","Success":false}],"Episodes":[{"Success":true}]})",
      R"({"Episodes":[{"Errors":[],"Errors":[{"Field":"X","Message":"Y"}],"Success":false}]})",
      R"({"Errors":[{"Field":"A","Field":"B","Message":"M1","Message":"M2"}],"Episodes":[]})",
      // Members of another kind than expected.
      R"({"Success":"true","Episodes":[{"Success":1,"HRG":["AA01A"],"Errors":{"Field":"F"}}]})",
      R"({"Success":true,"Errors":"none","Episodes":[{"Success":true,"HRG":17}]})",
      R"({"Errors":[{"Field":3,"Message":null},"text",[{"Field":"In","Message":"Array"}],7,{}],"Episodes":[{"Success":false}]})",
      R"({"Episodes":[1,"two",[{"Success":true,"HRG":"ZZ99Z"}],null,{"Success":true,"HRG":""},{"Success":true}]})",
      // Containers nested where nothing counts.
      R"({"Extra":{"Episodes":[{"Success":true,"HRG":"NO01A"}],"Errors":[{"Field":"No"}]},"Episodes":[{"Success":true,"Nested":{"HRG":"NO02A","Errors":[1]},"HRG":"YES1A"}]})",
      R"({"Episodes":[{"Errors":[{"Field":"F","Message":"M","More":{"Field":"G"}}],"Success":false}]})",
      // Texts with escapes are counted as their unescaped values.
      R"({"Episodes":[{"Success":false,"Errors":[{"Field":"A\"b","Message":"line\nend \u00e9"}]}]})",
      // No grouping answer: nothing counted.
      R"({})",
      R"({"Episodes":{}})",
      R"({"Episodes":"[]","Success":true})",
      R"({"Episodes":7,"Episodes":[]})",
      R"([{"Episodes":[]}])",
      R"("text")",
      R"({"Episodes":[{"Success":true,"HRG":"AA01A"}]} trailing)",
      R"({"Episodes":[{"Success":true,"HRG":"AA01A"})",
      R"()",
  };
  // The plug-in's own answers to the sample activity of every mode.
  for (const char* mode : {"apc", "nac", "em", "acc", "ncc", "pcc", "nrd"}) {
    testing::ToolResult result = testing::group({testing::kRequests + std::string(mode) + ".jsonl"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const std::string& line : testing::lines(result.out)) texts.push_back(line);
  }
  for (const std::string& text : texts) {
    const Counted fast = digest(text, false);
    const Counted document = digest(text, true);
    EXPECT_EQ(fast.accepted, document.accepted) << text;
    EXPECT_EQ(fast.summary, document.summary) << text;
    EXPECT_EQ(fast.modeSpells, document.modeSpells) << text;
    EXPECT_EQ(fast.lines, text + "\n");
  }
  // The cases above do count: an answer is accepted and its figures are there.
  const Counted first = digest(texts[1], false);
  EXPECT_TRUE(first.accepted);
  EXPECT_NE(first.summary.find("\"is blank\""), std::string::npos) << first.summary;
  EXPECT_FALSE(digest("{}", false).accepted);
}

}  // namespace
}  // namespace marrowby
