// The reader's CSV walk over deciphered chunks: quotes, delimiters, line ends, chunk boundaries,
// the header skip, the end of the text, and the text rule: damaged text, a wrong key, a partial
// block.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/TableFixture.h"
#include "tables/EncryptedTableReader.h"

namespace marrowby {
namespace {

using namespace std::string_literals;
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
  EXPECT_TRUE(reader.open(path, key, options).ok());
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
  EXPECT_EQ(reader.open("/nonexistent/folder/t.csv.enc", kKey, TableReaderOptions{}).message(),
            "cannot read \"/nonexistent/folder/t.csv.enc\": No such file or directory");
  EXPECT_EQ(reader.readRecord(), 0u);
  testing::TempFolder folder;
  EncryptedTableReader onFolder;
  EXPECT_EQ(onFolder.open(folder.path(), kKey, TableReaderOptions{}).message(),
            "cannot read \"" + folder.path() + "\": Is a directory");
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

// What readToEnd says of a file: ok, or the message naming the file and the first damaged row.
struct TextVerdict {
  std::size_t records = 0;  // records read before the end
  std::string message;      // empty when intact
};

TextVerdict readVerdict(const std::string& fileBytes, const std::string& key = kKey) {
  testing::TempFolder folder;
  const std::string path = folder.path() + "t.csv.enc";
  std::ofstream(path, std::ios::binary) << fileBytes;
  EncryptedTableReader reader;
  EXPECT_TRUE(reader.open(path, key, TableReaderOptions{}).ok());
  TextVerdict verdict;
  while (reader.readRecord() != 0) ++verdict.records;
  const Status status = reader.readToEnd();
  verdict.message = status.message();
  const std::string start = "\"" + path + "\" ";
  if (verdict.message.rfind(start, 0) == 0) verdict.message.erase(0, start.size());
  return verdict;
}

TEST(EncryptedTableReader, ReadToEndRefusesTextThatNoTableHolds) {
  const std::string rule =
      "; table text is UTF-8 without NUL bytes or control characters other than tab, CR and LF";
  struct Case {
    const char* name;
    std::string text;
    std::string message;  // after the quoted path
  };
  const Case cases[] = {
      {"ASCII with tab and CRLF", "a,b\tc\r\nd,e\n", ""},
      {"UTF-8 of two, three and four bytes", "K,caf\xc3\xa9\nL,\xe2\x82\xac\nM,\xf0\x9d\x84\x9e\n", ""},
      {"nothing but the filler", std::string(5, '\0'), ""},
      {"a NUL byte inside the text", "a,b\nc,\0d\n"s, "is damaged: line 3 of its text holds a NUL byte" + rule},
      {"NUL bytes before a last line", "a,b\n\0\0c,d\n"s, "is damaged: line 3 of its text holds a NUL byte" + rule},
      {"an escape", "a,b\nc,d\ne,\x1b[2J\n", "is damaged: line 4 of its text holds a control character (byte 0x1B)" + rule},
      {"DEL", "a,b\nc\x7f,d\n", "is damaged: line 3 of its text holds a control character (byte 0x7F)" + rule},
      {"a control character of the C1 range", "a,b\nc,\xc2\x85\n",
       "is damaged: line 3 of its text holds a control character (U+0085)" + rule},
      {"Latin-1", "a,b\nc,caf\xe9\n", "is damaged: line 3 of its text holds bytes that are not UTF-8 (byte 0xE9)" + rule},
      {"a lone continuation byte", "a,b\nc,\x80\n", "is damaged: line 3 of its text holds bytes that are not UTF-8 (byte 0x80)" + rule},
      {"an overlong form", "a,b\nc,\xc0\xaf\n", "is damaged: line 3 of its text holds bytes that are not UTF-8 (byte 0xC0)" + rule},
      {"a surrogate", "a,b\nc,\xed\xa0\x80\n", "is damaged: line 3 of its text holds bytes that are not UTF-8 (byte 0xED)" + rule},
      {"past U+10FFFF", "a,b\nc,\xf4\x90\x80\x80\n", "is damaged: line 3 of its text holds bytes that are not UTF-8 (byte 0xF4)" + rule},
      {"a sequence cut by the end", "a,b\nc,\xe2\x82", "is damaged: line 3 of its text holds bytes that are not UTF-8 (byte 0xE2)" + rule},
      // Damage at the very start, as another key gives it: the first row is not padded.
      {"damage at the start", "\x01,b\nc,d\n",
       "deciphers to no table text: line 1 of its text holds a control character (byte 0x01); the file is damaged "
       "or enciphered with another key"},
  };
  // A first row of 70 bytes puts the damage past the start, where another key would have shown.
  const std::string pad = std::string(69, 'p') + "\n";
  for (const Case& c : cases) {
    const std::string text = c.message.rfind("deciphers", 0) == 0 ? c.text : pad + c.text;
    EXPECT_EQ(readVerdict(testing::encipherText(text, kKey)).message, c.message) << c.name;
  }
}

TEST(EncryptedTableReader, ADamagedChunkEndsTheRecordsBeforeItAndTheRestIsStillChecked) {
  // Two chunks of rows, the second damaged: the first chunk's records are read, none of the
  // second's, and the row named is the damaged one.
  std::string text;
  std::size_t rows = 0;
  while (text.size() < 2 * kChunk) text += "L,C" + std::to_string(rows++) + ",1\n";
  std::string damaged = text;
  const std::size_t at = kChunk + 100;
  damaged[at] = '\x1f';
  const std::size_t row = static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n')) + 1;
  const TextVerdict verdict = readVerdict(testing::encipherText(damaged, kKey));
  EXPECT_EQ(verdict.records, static_cast<std::size_t>(std::count(text.begin(), text.begin() + kChunk, '\n')));
  EXPECT_EQ(verdict.message.rfind("is damaged: line " + std::to_string(row) + " of its text holds a control character", 0), 0u)
      << verdict.message;

  // Damage after the end of the table is found too: the reader reads the text to its end.
  testing::TempFolder folder;
  const std::string path = folder.path() + "t.csv.enc";
  std::ofstream(path, std::ios::binary) << testing::encipherText("a,b\nshort\n" + text + "\x02\n", kKey);
  EncryptedTableReader reader;
  ASSERT_TRUE(reader.open(path, kKey, TableReaderOptions{}).ok());
  EXPECT_EQ(reader.readRecord(), 2u);
  EXPECT_EQ(reader.readRecord(), 1u);  // the table would end here
  EXPECT_FALSE(reader.readToEnd().ok());
  EXPECT_EQ(reader.damagedRow(), rows + 3);
}

TEST(EncryptedTableReader, AWrongKeyOrAPartialBlockIsDamageFromTheStart) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "List,C" + std::to_string(i) + ",1\n";
  const std::string whole = testing::encipherText(text, kKey);
  const TextVerdict wrongKey = readVerdict(whole, "Another_key");
  EXPECT_EQ(wrongKey.records, 0u);
  EXPECT_EQ(wrongKey.message.rfind("deciphers to no table text: line ", 0), 0u) << wrongKey.message;

  for (const std::string& cut : {whole.substr(0, whole.size() - 3), whole + "\x01\x02\x03"}) {
    EXPECT_EQ(readVerdict(cut).message,
              "is damaged: its " + std::to_string(cut.size()) +
                  " bytes are no whole number of 8-byte blocks (a cut file?)");
  }
}

}  // namespace
}  // namespace marrowby
