// The short reader of plain answers makes exactly the calls that rapidjson's reader makes, on every
// text that it reads whole, and reads the plug-in's own answers whole; on any other text it gives
// way. The texts are the plug-in's answers and odd ones, each also cut short at every byte and with
// every byte in turn replaced by a byte that JSON gives a meaning to (a NUL ends the text early).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GroupToolSupport.h"
#include "JsonCallLog.h"

namespace marrowby {
namespace {

using testing::plainCalls;
using testing::rapidjsonCalls;

TEST(PlainJsonReader, MakesRapidjsonsCallsOnEveryTextItReadsWhole) {
  std::vector<std::string> texts = {
      R"({"Success":true,"Id":"S1","Episodes":[{"Id":"E1","Success":true,"HRG":"VB07Z","SSC":[]}]})",
      " \t\r\n{ \"a\" : [ true , false , null , { } , [ ] , \"\" ] , \"b\" : { \"c\" : \"d\" } } \n",
      R"([[[["deep"]]],{"x":{"y":{"z":null}}}])",
      R"("only a text")",
      "true",
      // Texts that the plain reader leaves to rapidjson.
      R"({"Index":3,"Value":-1.5e3})",
      R"({"Message":"line\nend \u00e9","Field":"A\"b"})",
      "{\"tab\":\"a\tb\"}",
      std::string(40, '[') + std::string(40, ']'),
      R"({"a":1,})",
      R"({"a":tru})",
      "",
  };
  // The plug-in's own answers to the sample activity of every mode, all of the plain shape.
  std::size_t plainAnswers = 0;
  for (const char* mode : {"apc", "nac", "em", "acc", "ncc", "pcc", "nrd"}) {
    testing::ToolResult result = testing::group({testing::kRequests + std::string(mode) + ".jsonl"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const std::string& line : testing::lines(result.out)) {
      std::string calls;
      EXPECT_TRUE(plainCalls(line, calls)) << line;
      ++plainAnswers;
      if (plainAnswers % 40 == 1) texts.push_back(line);
    }
  }
  EXPECT_GT(plainAnswers, 100u);

  std::string meaningful = "\"\\{}[],: 0-tfn\t\x01";
  meaningful.push_back('\0');
  std::size_t readWhole = 0;
  std::size_t checked = 0;
  auto check = [&](const std::string& text) {
    std::string plain;
    std::string full;
    ++checked;
    if (!plainCalls(text, plain)) return;
    ++readWhole;
    EXPECT_TRUE(rapidjsonCalls(text, full)) << text;
    EXPECT_EQ(plain, full) << text;
  };
  for (const std::string& text : texts) {
    check(text);
    for (std::size_t cut = 0; cut < text.size(); ++cut) check(text.substr(0, cut));
    for (std::size_t at = 0; at < text.size(); ++at) {
      for (char c : meaningful) {
        std::string changed = text;
        changed[at] = c;
        check(changed);
      }
    }
  }
  // Both kinds of text were met: enough were read whole, and enough were left to rapidjson.
  EXPECT_GT(readWhole, checked / 20) << readWhole << " of " << checked;
  EXPECT_LT(readWhole, checked / 2) << readWhole << " of " << checked;
}

}  // namespace
}  // namespace marrowby
