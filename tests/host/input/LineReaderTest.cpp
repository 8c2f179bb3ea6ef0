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

Lines oneByOne(const std::string& text, std::size_t bufferSize) {
  std::FILE* file = memoryFile(text);
  LineReader reader(file, bufferSize);
  Lines lines;
  for (std::string line; reader.next(line);) lines.emplace_back(reader.lineNumber(), line);
  std::fclose(file);
  return lines;
}

// The first lines one by one, then the blocks split at their line feeds, each line without the
// carriage return before it.
Lines inBlocks(const std::string& text, std::size_t bufferSize, std::size_t limit, std::size_t& blocks,
               std::size_t firstOneByOne = 0) {
  std::FILE* file = memoryFile(text);
  LineReader reader(file, bufferSize);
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

}  // namespace
}  // namespace marrowby
