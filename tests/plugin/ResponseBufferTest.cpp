#include "plugin/ResponseBuffer.h"

#include <gtest/gtest.h>

#include <string>

#include "plugin/JsonWriter.h"

namespace marrowby {
namespace {

// Writes text and finishes; returns the length and what the buffer holds.
std::pair<size_t, std::string> writeInto(const std::string& text, size_t capacity) {
  std::string storage(capacity + 4, '#');
  ResponseBuffer out(storage.data(), capacity);
  for (char c : text) out.put(c);
  out.finish();
  return {out.length(), storage};
}

TEST(ResponseBufferTest, FittingTextGetsItsNulCounted) {
  auto [length, bytes] = writeInto("abc", 8);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(bytes.substr(0, 5), std::string("abc\0#", 5));
}

TEST(ResponseBufferTest, TextOfCapacityMinusOneFitsExactly) {
  auto [length, bytes] = writeInto("abc", 4);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(bytes.substr(0, 5), std::string("abc\0#", 5));
}

TEST(ResponseBufferTest, LongerTextIsCutAndCountedWhole) {
  for (size_t capacity : {3u, 2u, 1u}) {
    auto [length, bytes] = writeInto("abcd", capacity);
    EXPECT_EQ(length, 4u) << capacity;
    EXPECT_EQ(bytes.substr(0, capacity), std::string("abcd").substr(0, capacity - 1) + '\0');
    EXPECT_EQ(bytes[capacity], '#') << "nothing written past the capacity";
  }
  auto [length, bytes] = writeInto("abcd", 4);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(bytes.substr(0, 5), std::string("abc\0#", 5));
}

TEST(ResponseBufferTest, ZeroCapacityOrNullBufferWritesNothing) {
  auto [length, bytes] = writeInto("abcd", 0);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(bytes.substr(0, 4), "####");
  ResponseBuffer none(nullptr, 100);
  none.put('x');
  none.finish();
  EXPECT_EQ(none.length(), 1u);
}

// Pieces of every length from 0 to 40 (short ones are copied without a call, in overlapping
// words), appended at every offset into buffers of every capacity, hold what byte-by-byte puts hold.
TEST(ResponseBufferTest, AppendedPiecesOfAnyLengthHoldWhatPutsHold) {
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
  for (size_t offset = 0; offset < 4; ++offset) {
    for (size_t n = 0; n <= 40; ++n) {
      for (size_t capacity = 0; capacity <= 48; ++capacity) {
        std::string storage(capacity + 4, '#');
        ResponseBuffer out(storage.data(), capacity);
        out.append(text.data(), offset);
        out.append(text.data() + offset, n);
        out.finish();
        const auto [length, bytes] = writeInto(text.substr(0, offset + n), capacity);
        ASSERT_EQ(out.length(), length) << offset << " + " << n << " into " << capacity;
        ASSERT_EQ(storage, bytes) << offset << " + " << n << " into " << capacity;

        // The same piece in quotes: whole when it fits, else cut where the puts would stop.
        std::string quotedStorage(capacity + 4, '#');
        ResponseBuffer quotedOut(quotedStorage.data(), capacity);
        quotedOut.append(text.data(), offset);
        quotedOut.appendQuoted(text.data() + offset, n);
        quotedOut.finish();
        const auto [quotedLength, quotedBytes] =
            writeInto(text.substr(0, offset) + '"' + text.substr(offset, n) + '"', capacity);
        ASSERT_EQ(quotedOut.length(), quotedLength) << offset << " + quoted " << n << " into " << capacity;
        ASSERT_EQ(quotedStorage, quotedBytes) << offset << " + quoted " << n << " into " << capacity;
      }
    }
  }
}

TEST(ResponseBufferTest, WriterIsCompactEscapesAndFinishesAtTheRoot) {
  std::string storage(128, '#');
  ResponseBuffer out(storage.data(), storage.size());
  JsonWriter writer(out);
  writer.startObject();
  writer.member("a", std::string("q\"b\\s/\n\t\x01\x7f\xff"));
  writer.key("t");
  writer.startArray();
  writer.boolean(true);
  writer.boolean(false);
  writer.integer(-3);
  writer.endArray();
  // Plain texts (copied whole) and escaped ones side by side, first and later in a list.
  writer.member("p", "plain");
  writer.key("l");
  writer.startArray();
  writer.text("");
  writer.text("x\n");
  writer.text("AB12C");
  writer.endArray();
  writer.endObject();
  const std::string expected = "{\"a\":\"q\\\"b\\\\s/\\n\\t\\u0001\x7f\xff\",\"t\":[true,false,-3],"
                               "\"p\":\"plain\",\"l\":[\"\",\"x\\n\",\"AB12C\"]}";
  ASSERT_EQ(out.length(), expected.size() + 1);
  EXPECT_EQ(storage.substr(0, expected.size() + 2), expected + '\0' + '#');

  // A text as the whole document is finished after its closing quote.
  std::string root(16, '#');
  ResponseBuffer rootOut(root.data(), root.size());
  JsonWriter(rootOut).text("ab");
  EXPECT_EQ(root.substr(0, 6), std::string("\"ab\"\0#", 6));
}

}  // namespace
}  // namespace marrowby
