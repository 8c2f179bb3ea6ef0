// The answers to every demo file are those kept beside the tests, byte for byte, on one thread and
// on several: how the records are stored and how the work is admitted changes no answer.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tools/GroupToolSupport.h"

namespace marrowby::testing {
namespace {

TEST(DemoAnswers, AreTheKeptOnesByteForByte) {
  const std::string kept = std::string(MARROWBY_SOURCE_DIR) + "/tests/data/demo-answers/";
  for (const std::string mode : {"acc", "apc", "em", "nac", "ncc", "nrd", "pcc"}) {
    // Each input and the file of its answers.
    const std::pair<std::string, std::string> files[] = {{mode + ".jsonl", mode + ".jsonl"},
                                                         {mode + ".csv", mode + ".csv.jsonl"}};
    for (const auto& [input, answers] : files) {
      const std::string expected = readFile(kept + answers);
      ASSERT_FALSE(expected.empty()) << answers;
      for (const char* jobs : {"1", "4"}) {
        const ToolResult result = group({kRequests + input, "--output-format", "jsonl", "--jobs", jobs});
        EXPECT_EQ(result.out, expected) << input << " on " << jobs << " threads";
      }
    }
  }
}

}  // namespace
}  // namespace marrowby::testing
