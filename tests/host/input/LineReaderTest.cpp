// The line reader of "marrowby group": its whole-line blocks hold exactly the lines that it gives
// one by one, numbered alike, whatever the buffer size and the block limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/input/LineReader.h"

namespace marrowby {
namespace {

using host::LineReader;
using Lines = std::vector<std::pair<std::uint64_t, std::string>>;

std::FILE* memoryFile(const std::string& text) {
  std::FILE* file = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), file);
  std::rewind(file);
  return file;
}

Lines oneByOne(const std::string& text, std::size_t bufferSize,
               host::InputEncoding encoding = host::InputEncoding::Utf8) {
  std::FILE* file = memoryFile(text);
  LineReader reader(file, bufferSize);
  reader.setEncoding(encoding);
  Lines lines;
  for (std::string line; reader.next(line);) lines.emplace_back(reader.lineNumber(), line);
  std::fclose(file);
  return lines;
}

// The first lines one by one, then the blocks split at their line feeds, each line without the
// carriage return before it.
Lines inBlocks(const std::string& text, std::size_t bufferSize, std::size_t limit, std::size_t& blocks,
               std::size_t firstOneByOne = 0, host::InputEncoding encoding = host::InputEncoding::Utf8) {
  std::FILE* file = memoryFile(text);
  LineReader reader(file, bufferSize);
  reader.setEncoding(encoding);
  Lines lines;
  blocks = 0;
  for (std::string line; lines.size() < firstOneByOne && reader.next(line);) {
    lines.emplace_back(reader.lineNumber(), line);
  }
  host::LineBlock block;
  for (std::uint64_t first = reader.lineNumber() + 1; reader.nextLines(block, limit);
       first = reader.lineNumber() + 1) {
    ++blocks;
    EXPECT_FALSE(reader.tooLong());
    EXPECT_EQ(block.back(), '\n');
    std::uint64_t number = first;
    for (std::size_t start = 0; start < block.size(); ++number) {
      const std::size_t feed = std::string_view(block.data(), block.size()).find('\n', start);
      std::string line(block.data() + start, feed - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.emplace_back(number, line);
      start = feed + 1;
    }
    EXPECT_EQ(number - 1, reader.lineNumber());
  }
  EXPECT_FALSE(reader.failed());
  std::fclose(file);
  return lines;
}

// Lines of 0 to 60 characters, some with a carriage return: many buffers' worth, so that buffers
// handed over whole and lines read on across refills take turns.
std::string manyLines() {
  std::string text;
  for (int i = 0; i < 400; ++i) {
    text += std::string(static_cast<std::size_t>(i * 7 % 61), static_cast<char>('a' + i % 26));
    text += i % 5 == 0 ? "\r\n" : "\n";
  }
  return text;
}

TEST(LineReader, BlocksOfLinesHoldTheLinesGivenOneByOne) {
  const std::string longLine(40, 'x');
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"plain lines", "{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n"},
      {"byte order mark, CRLF, blanks, no last line feed",
       "\xEF\xBB\xBF{\"a\":1}\r\n\r\n  \t\n{\"b\":2}\r\n\n{\"c\":3}"},
      {"a line longer than the buffer", "a\n" + longLine + "\r\nb\n" + longLine + longLine + "\nc\n"},
      {"line feeds only", "\n\n\n"},
      {"one line, no line feed", "only"},
      {"nothing", ""},
      {"many lines of many lengths", manyLines()},
  };
  struct Sizes {
    std::size_t buffer;
    std::size_t limit;
  };
  for (const auto& [what, text] : inputs) {
    for (const Sizes sizes : {Sizes{7, 1}, Sizes{7, 10}, Sizes{16, 16}, Sizes{64, 64}, Sizes{1 << 10, 1 << 10}}) {
      std::size_t blocks = 0;
      EXPECT_EQ(inBlocks(text, sizes.buffer, sizes.limit, blocks), oneByOne(text, sizes.buffer))
          << what << ", buffer " << sizes.buffer << ", limit " << sizes.limit;
      if (sizes.limit == 1) {
        EXPECT_EQ(blocks, oneByOne(text, sizes.buffer).size()) << what;
      }
      // Lines given one by one leave the buffer part read, as "marrowby group" leaves it.
      EXPECT_EQ(inBlocks(text, sizes.buffer, sizes.limit, blocks, 3), oneByOne(text, sizes.buffer))
          << what << ", 3 lines one by one first, buffer " << sizes.buffer << ", limit " << sizes.limit;
    }
  }
}

// UTF-8 text as UTF-16 with its byte order mark.
std::string utf16(const std::string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  auto unit = [&out, bigEndian](unsigned value) {
    const char high = static_cast<char>(value >> 8), low = static_cast<char>(value & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    unsigned value = length == 1 ? c : c & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    if (value >= 0x10000) {
      unit(0xD800 + ((value - 0x10000) >> 10));
      unit(0xDC00 + ((value - 0x10000) & 0x3FF));
    } else {
      unit(value);
    }
  }
  return out;
}

// A decoded input gives the lines of its UTF-8 text, one by one and in blocks, whatever the
// buffer: characters of two, three and four bytes, and units cut at every place of a refill.
TEST(LineReader, ADecodedInputGivesTheLinesOfItsText) {
  std::string text = "SpellId,Name\r\nS1,caf\xC3\xA9\r\nS2,\xE2\x82\xAC 5\n\nS3,\xF0\x9F\x98\x80!\n";
  text += manyLines();
  text += "last \xC3\xA9";
  const Lines expected = oneByOne(text, 1 << 10);
  struct Input {
    const char* what;
    std::string bytes;
    host::InputEncoding encoding;
  };
  const std::vector<Input> inputs = {
      {"UTF-16LE", utf16(text, false), host::InputEncoding::Utf8},
      {"UTF-16BE", utf16(text, true), host::InputEncoding::Utf8},
      {"UTF-16 whatever the encoding named", utf16(text, false), host::InputEncoding::Windows1252},
  };
  for (const Input& input : inputs) {
    for (const std::size_t buffer : {4, 7, 16, 64, 1 << 10}) {
      EXPECT_EQ(oneByOne(input.bytes, buffer, input.encoding), expected) << input.what << ", buffer " << buffer;
      std::size_t blocks = 0;
      EXPECT_EQ(inBlocks(input.bytes, buffer, 10, blocks, 0, input.encoding), expected)
          << input.what << ", buffer " << buffer;
      EXPECT_EQ(inBlocks(input.bytes, buffer, 64, blocks, 3, input.encoding), expected)
          << input.what << ", buffer " << buffer;
    }
  }
  const std::string windows = "a,caf\xE9\r\nb,\x80 5\n";
  EXPECT_EQ(oneByOne(windows, 7, host::InputEncoding::Windows1252),
            (Lines{{1, "a,caf\xC3\xA9"}, {2, "b,\xE2\x82\xAC 5"}}));
}

// The lines of a UTF-8 read that hold other bytes are counted once each, the same whether they
// come one by one or in blocks, and a well-formed character of any length is no such byte.
TEST(LineReader, LinesThatAreNotUtf8AreCounted) {
  const std::string text = std::string("ok \xC3\xA9 \xF0\x9F\x98\x80\n") +
                           "bad \xE9 and \xFF\n" +                 // line 2: two bad bytes, one line
                           "ok\n" +
                           "overlong \xC0\xAF\n" +                // line 4
                           "surrogate \xED\xA0\x80\n" +          // line 5
                           "cut \xE2\x82\n" +                     // line 6
                           std::string(40, 'x') + "\xE2\x82\xAC\n";  // fine, over a small buffer
  for (const std::size_t buffer : {7, 16, 1 << 10}) {
    for (const bool blocks : {false, true}) {
      std::FILE* file = memoryFile(text);
      LineReader reader(file, buffer);
      host::LineBlock block;
      std::string line;
      while (blocks ? reader.nextLines(block, 16) : reader.next(line)) {
      }
      EXPECT_EQ(reader.linesNotUtf8(), 4u) << "buffer " << buffer << (blocks ? ", blocks" : "");
      EXPECT_EQ(reader.firstLineNotUtf8(), 2u) << "buffer " << buffer << (blocks ? ", blocks" : "");
      std::fclose(file);
    }
  }
}

}  // namespace
}  // namespace marrowby
