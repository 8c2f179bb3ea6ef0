// A compact text keeps every byte of any length (NULs too), inside itself up to 15 bytes and on
// the heap past them, through copies, moves and assignments.
#include "model/CompactText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace marrowby {
namespace {

TEST(CompactTextTest, KeepsEveryByteThroughCopiesAndMoves) {
  static_assert(sizeof(CompactText) == 16);
  const std::vector<std::string> texts = {
      "", "K297", std::string("S\0one", 5), std::string(15, 'a'), std::string(16, 'b'),
      "Backwards compatibility with a text far longer than fifteen bytes", std::string(3, '\0')};
  for (const std::string& text : texts) {
    CompactText original(text);
    EXPECT_EQ(original.view(), text);
    EXPECT_EQ(original.size(), text.size());
    EXPECT_EQ(original.empty(), text.empty());
    CompactText copy(original);
    EXPECT_EQ(copy.view(), text);
    CompactText moved(std::move(copy));
    EXPECT_EQ(moved.view(), text);
    EXPECT_TRUE(copy.empty());  // NOLINT: a moved-from text is empty
    for (const std::string& other : texts) {
      CompactText assigned(other);
      assigned = original;
      EXPECT_EQ(assigned.view(), text);
      CompactText target(other);
      target = std::move(assigned);
      EXPECT_EQ(target.view(), text);
    }
    CompactText& self = original;
    original = self;
    EXPECT_EQ(original.view(), text);
    EXPECT_EQ(original.str() + "|", text + "|");
  }
  EXPECT_TRUE(CompactText(std::string_view()).empty());  // no bytes to copy, from no address
  EXPECT_TRUE(CompactText("Age") == "Age");
  EXPECT_TRUE(CompactText("Age") != "AGE");
  EXPECT_FALSE(CompactText(std::string("S\0one", 5)) == CompactText(std::string("S\0two", 5)));
}

}  // namespace
}  // namespace marrowby
