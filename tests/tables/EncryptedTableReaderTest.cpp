// The reader's CSV walk over deciphered chunks: quotes, delimiters, line ends, chunk boundaries,
// the header skip, the end of the text, and what a wrong key or a partial block give.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/TableFixture.h"
#include "tables/Blowfish.h"
#include "tables/EncryptedTableReader.h"

namespace marrowby {
namespace {

using Records = std::vector<std::vector<std::string>>;
const std::string kKey = "K_7394lantmore";
constexpr std::size_t kChunk = EncryptedTableReader::kChunkSize;

// Every record up to the first 0, read from an enciphered file holding exactly the bytes given.
Records readRaw(const std::string& fileBytes, bool skipHeader = false, const std::string& key = kKey) {
  testing::TempFolder folder;
  const std::string path = folder.path() + "t.csv.enc";
  std::ofstream(path, std::ios::binary) << fileBytes;
  EncryptedTableReader reader;
  TableReaderOptions options;
  options.skipHeaderLine = skipHeader;
  EXPECT_TRUE(reader.open(path, key, options));
  Records records;
  while (std::size_t n = reader.readRecord()) {
    EXPECT_EQ(n, reader.fieldCount());
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < n; ++i) fields.emplace_back(reader.field(i));
    records.push_back(fields);
    if (records.size() > 100000) break;
  }
  EXPECT_EQ(reader.readRecord(), 0u) << "the end stays the end";
  return records;
}

// The same for a text enciphered with the zero filler of the fixture; the filler's record is
// dropped here, as a loader's field count would drop it.
Records readText(const std::string& text, bool skipHeader = false) {
  Records records = readRaw(testing::encipherText(text, kKey), skipHeader);
  if (!records.empty() && records.back().size() == 1 &&
      records.back()[0].find_first_not_of('\0') == std::string::npos) {
    records.pop_back();
  }
  return records;
}

TEST(EncryptedTableReader, CsvDialect) {
  struct Case {
    const char* name;
    std::string text;
    Records expected;
  };
  const Case cases[] = {
      {"ends with a line feed", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
      // Texts of whole blocks, so that no filler follows the last byte.
      {"last line without line feed", "ab,b\nc,d", {{"ab", "b"}, {"c", "d"}}},
      {"last line ends in the delimiter", "ab,bb\nc,", {{"ab", "bb"}}},
      {"filler joins a last line without line feed", "a,b\nc,d", {{"a", "b"}, {"c", std::string("d\0", 2)}}},
      {"empty fields are texts", ",x,,\n", {{"", "x", "", ""}}},
      {"quoted delimiter", "\"x,y\",z\n", {{"x,y", "z"}}},
      {"two quotes vanish", "ab\"\"cd,e\n", {{"abcd", "e"}}},
      {"quoted line feed", "\"line\nnext\",z\nq\n", {{"line\nnext", "z"}, {"q"}}},
      {"carriage return kept", "a,b\r\nc\r\n", {{"a", "b\r"}, {"c\r"}}},
      {"a blank line is one empty field", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(readText(c.text), c.expected) << c.name;
}

TEST(EncryptedTableReader, EmptyFileMissingFileAndFolder) {
  EXPECT_EQ(readRaw(""), Records{});
  EXPECT_EQ(readRaw("", true), Records{});
  EncryptedTableReader reader;
  EXPECT_FALSE(reader.open("/nonexistent/folder/t.csv.enc", kKey, TableReaderOptions{}));
  EXPECT_EQ(reader.readRecord(), 0u);
  testing::TempFolder folder;
  EncryptedTableReader onFolder;
  EXPECT_FALSE(onFolder.open(folder.path(), kKey, TableReaderOptions{}));
  EXPECT_EQ(onFolder.readRecord(), 0u);
}

TEST(EncryptedTableReader, HeaderSkip) {
  const std::string text = "0123456789\na,b\n";
  EXPECT_EQ(readText(text, true), (Records{{"a", "b"}}));
  EXPECT_EQ(readText(text, false), (Records{{"0123456789"}, {"a", "b"}}));
  // A header of eight fields is still only a header.
  EXPECT_EQ(readText("a,b,c,d,e,f,g,h\nx\n", true), (Records{{"x"}}));
  // With no line feed in the first chunk, the whole chunk is the header.
  const std::string longHeader(kChunk + 10, 'h');
  EXPECT_EQ(readText(longHeader + "\nx\n", true), (Records{{std::string(10, 'h')}, {"x"}}));
  // A file shorter than one line.
  EXPECT_EQ(readText("head", true), Records{});
}

TEST(EncryptedTableReader, RecordsSpanChunks) {
  // A record from 4090 to 4110 straddles the boundary, as do a quoted field and a lone delimiter.
  const std::string first(4089, 'a');
  const std::string straddling = "0123456789,abcdefghij";
  Records expected = {{first}, {"0123456789", "abcdefghij"}, {"end"}};
  EXPECT_EQ(readText(first + "\n" + straddling + "\nend\n"), expected);

  const std::string lead(kChunk - 3, 'x');
  EXPECT_EQ(readText(lead + ",\"q,\nq\",z\n"), (Records{{lead, "q,\nq", "z"}}));
  EXPECT_EQ(readText(std::string(kChunk - 1, 'y') + ",z\n"), (Records{{std::string(kChunk - 1, 'y'), "z"}}));

  // A text of exactly one chunk, ending in its line feed, then nothing more.
  const std::string exact = std::string(kChunk - 1, 'e') + "\n";
  EXPECT_EQ(readRaw(testing::encipherText(exact, kKey)), (Records{{std::string(kChunk - 1, 'e')}}));
  // Many chunks.
  std::string many;
  Records rows;
  for (int i = 0; many.size() < 3 * kChunk; ++i) {
    many += "L" + std::to_string(i) + ",\"c," + std::to_string(i) + "\"\n";
    rows.push_back({"L" + std::to_string(i), "c," + std::to_string(i)});
  }
  EXPECT_EQ(readText(many), rows);
}

TEST(EncryptedTableReader, WrongKeyReadsMeaninglessButBoundedRecords) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "List,C" + std::to_string(i) + ",1\n";
  const Records records = readRaw(testing::encipherText(text, kKey), false, "Another_key");
  std::size_t bytes = 0;
  for (const auto& r : records) {
    for (const auto& f : r) bytes += f.size();
  }
  EXPECT_LE(bytes, text.size() + 8);
  EXPECT_NE(records.size(), 2000u);
}

// The first bytes of the decipherment of block, when none of them is a quote, delimiter or line
// feed (so that they form one field); empty otherwise.
std::string plainField(std::string block, std::size_t bytes) {
  Blowfish cipher(reinterpret_cast<const unsigned char*>(kKey.data()), kKey.size());
  cipher.decipherBlocks(reinterpret_cast<unsigned char*>(block.data()), 1);
  block.resize(bytes);
  return block.find_first_of(",\"\n") == std::string::npos ? block : std::string();
}

TEST(EncryptedTableReader, TrailingPartialBlockDeciphersDeterministically) {
  const std::string text = std::string(kChunk - 1, 'p') + "\n";
  const std::string whole = testing::encipherText(text, kKey);
  int checked = 0;
  for (unsigned char seed = 1; seed < 40; ++seed) {
    const std::string extra = {static_cast<char>(seed), '\x02', '\x03'};
    // After one chunk, the last block is the three bytes read and the five deciphered bytes the
    // first chunk left at positions 3 to 7 of the buffer.
    const std::string expected = plainField(extra + text.substr(3, 5), 3);
    if (expected.empty()) continue;
    ++checked;
    EXPECT_EQ(readRaw(whole + extra), (Records{{std::string(kChunk - 1, 'p')}, {expected}}));

    // In the first chunk, the block is completed by the zeros the buffer starts with.
    const std::string small = extra + "\x05\x06";
    const std::string first = plainField(small + std::string(3, '\0'), 5);
    if (!first.empty()) {
      EXPECT_EQ(readRaw(small), (Records{{first}}));
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace marrowby
