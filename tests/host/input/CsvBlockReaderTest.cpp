// The block reader of CSV activity finds the same records, rows and cells, with the same lines
// and problems, as a reference that reads the input row by row, whatever the size of its blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CsvSpellsReference.h"

namespace marrowby::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Block sizes from one byte (every line its own block) to more than the input.
const std::size_t kBlockSizes[] = {1, 7, 64, 4096, 1u << 20};

void expectSameAsReference(const std::string& text, const std::string& mode, bool strict,
                           const std::vector<std::size_t>& blockSizes = std::vector<std::size_t>(
                               std::begin(kBlockSizes), std::end(kBlockSizes))) {
  std::string referenceHeader;
  const std::vector<ReadRecord> expected = referenceRecords(text, mode, strict, referenceHeader);
  for (const std::size_t blockBytes : blockSizes) {
    std::string header;
    const std::vector<ReadRecord> found = blockRecords(text, mode, strict, blockBytes, header);
    ASSERT_EQ(header.empty(), referenceHeader.empty()) << "blocks of " << blockBytes << " bytes:\n" << text;
    ASSERT_EQ(found.size(), expected.size()) << "blocks of " << blockBytes << " bytes:\n" << text;
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].line, expected[i].line) << "record " << i << ", blocks of " << blockBytes;
      EXPECT_EQ(found[i].mode, expected[i].mode) << "record " << i << ", blocks of " << blockBytes;
      EXPECT_EQ(found[i].problem, expected[i].problem) << "record " << i << ", blocks of " << blockBytes;
      EXPECT_EQ(found[i].warning, expected[i].warning) << "record " << i << ", blocks of " << blockBytes;
      EXPECT_EQ(found[i].rows, expected[i].rows) << "record " << i << ", blocks of " << blockBytes;
    }
  }
}

TEST(CsvBlockReader, ReadsSpellsAndProblemsAsTheInputHoldsThem) {
  const std::string text =
      "\xEF\xBB\xBFSpellId,Id,Diagnosis\r\n"
      "S1,1,K297\r\n"
      "S1,2,\"two\r\nlines\"\r\n"
      "\r\n"
      "S1,3,\"say \"\"hi\"\"\",extra\n"
      "S2,1,cut 2\" long\n"
      ",1,x\n"
      "S1,4,back\n"
      "S3,1,\"never closed\n";
  std::string header;
  const std::vector<ReadRecord> records = blockRecords(text, "APC", false, 64, header);
  ASSERT_EQ(header, "");
  const std::vector<ReadRecord> expected = {
      {2, "APC", "", "", Rows{{"S1", "1", "K297"}, {"S1", "2", "two\r\nlines"}}},
      {6, "", "the row has 4 fields, the header 3", "", {}},
      {7, "APC", "", "", Rows{{"S2", "1", "cut 2\" long"}}},
      {8, "", "the row has an empty SpellId", "", {}},
      {9, "APC", "",
       "warning: SpellId S1 comes back after another spell had started (first seen on line 2); its rows "
       "from here are grouped as a spell of their own",
       Rows{{"S1", "4", "back"}}},
      {10, "",
       "a quoted field opened on line 10 is never closed; the record (line 10 at the end of the input, 1 line) "
       "is not sent",
       "", {}},
  };
  EXPECT_EQ(records, expected);
  expectSameAsReference(text, "APC", false);
  expectSameAsReference(text, "APC", true);
}

TEST(CsvBlockReader, ReadsLikeTheReferenceAtAnyBlockSize) {
  const std::vector<std::string> cases = {
      "SpellId,Id\n",
      "SpellId,Id\nS1,1",
      "SpellId,Id,Group\nS1,1,APC\nS1,2,EM\nS1,3,\nS1,4,EM\n",
      "SpellId,Id,Group\nS1,1,\n",
      "SpellId,Id\n\"S\n1\",1\n\"S\n1\",2\nS2,\"\"\n",
      "SpellId,Id\r\nS1,1\r\nS2,1\r\nS1,1\r\nS2,1\r\n\r\n\r\n",
      "SpellId,\"I\"\"d\",X\nS1,\"a,b\",\"c\"d\nS1,\"\",\"\"\"\"\n",
  };
  for (const std::string& text : cases) {
    expectSameAsReference(text, "APC", false);
    expectSameAsReference(text, "", true);
  }
  // A UTF-16 input is known by its byte order mark whatever the size of the blocks.
  std::string utf16 = "\xFE\xFF";
  for (const char c : std::string("SpellId,Id\nS1,1\nS1,\"2\r\n3\"\n")) utf16 += std::string(1, '\0') + c;
  expectSameAsReference(utf16, "APC", false);
}

// A quoted field left open ends its record after so many lines or bytes, and reading goes on
// after it, however many blocks the record spans.
TEST(CsvBlockReader, EndsAQuotedFieldLeftOpenWhereTheReferenceDoes) {
  std::string manyLines = "SpellId,Id\nS1,\"";
  for (int i = 0; i < 10005; ++i) manyLines += "x\r\n";
  manyLines += "S2,1\nS1,2\n";
  expectSameAsReference(manyLines, "APC", false, {64, 4096, 1u << 20});
  std::string manyBytes = "SpellId,Id\nS1,\"" + std::string(3u << 19, 'y') + "\nS2,1\n\"S2\",2\n";
  expectSameAsReference(manyBytes, "APC", false, {4096, 1u << 20});
}

// Random inputs of few SpellIds, quotes, delimiters and line ends of both kinds.
TEST(CsvBlockReader, ReadsRandomInputsLikeTheReference) {
  std::mt19937 random(20270103);
  const char* const pieces[] = {"S1", "S2", "S3", ",", ",", ",", "\"", "\"\"", "\n", "\n", "\r\n", "x", " ", "\r"};
  for (int round = 0; round < 300; ++round) {
    std::string text = round % 2 == 0 ? "SpellId,Id,A\n" : "SpellId,Group,A\r\n";
    const int length = static_cast<int>(random() % 120);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    expectSameAsReference(text, "APC", round % 3 == 0);
  }
}

}  // namespace
}  // namespace marrowby::testing
