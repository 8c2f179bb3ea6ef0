// The containers behind the loaded tables: the code index (texts packed into a slot or kept
// aside), interned texts, and the in-place trigger entries.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tables/CodeList.h"
#include "tables/InternedText.h"
#include "tables/TriggerTable.h"

namespace marrowby {
namespace {

// Every text of length 0 to 19 over a few bytes that differ only in places the packing could
// drop: NUL, high bytes, and texts that are prefixes of one another.
std::vector<std::string> awkwardTexts() {
  const std::string bytes = std::string("a\0\xff", 3);
  std::vector<std::string> texts;
  for (std::size_t length = 0; length < 20; ++length) {
    for (std::size_t variant = 0; variant < 9; ++variant) {
      std::string text(length, 'a');
      if (length > 0) text[variant % length] = bytes[variant % 3];
      if (length > 1) text[length - 1 - variant % length] = bytes[(variant / 3) % 3];
      texts.push_back(text);
    }
  }
  return texts;
}

TEST(CodeIndex, FindsEveryTextByItsExactBytes) {
  std::vector<std::string> texts = awkwardTexts();
  CodeList list;
  for (std::size_t i = 0; i < texts.size(); ++i) list.set(texts[i], static_cast<int32_t>(i));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int32_t* value = list.find(texts[i]);
    ASSERT_NE(value, nullptr) << i;
    // A duplicate text keeps the value of its last set().
    EXPECT_EQ(texts[static_cast<std::size_t>(*value)], texts[i]);
  }
  EXPECT_FALSE(list.contains(std::string(20, 'a')));
  EXPECT_FALSE(list.contains(std::string("a\0", 2) + std::string(18, 'b')));
  EXPECT_FALSE(list.contains("b"));
}

TEST(CodeIndex, ALaterValueReplacesAndGrowthKeepsEveryCode) {
  CodeList list;
  EXPECT_EQ(list.find(""), nullptr);  // an empty list answers without a table
  for (int i = 0; i < 5000; ++i) list.set("C" + std::to_string(i) + (i % 2 ? "-long-suffix" : ""), i);
  list.set("C7-long-suffix", -7);
  list.set("C8", -8);
  EXPECT_EQ(list.size(), 5000u);
  EXPECT_EQ(list.valueOf("C7-long-suffix"), -7);
  EXPECT_EQ(list.valueOf("C8"), -8);
  EXPECT_EQ(list.valueOf("C4999-long-suffix"), 4999);
  EXPECT_EQ(list.valueOf("C4999"), -1);  // absent
  EXPECT_EQ(list.valueOf("C4998-long-suffix"), -1);
}

TEST(CodeIndex, ReservingKeepsTheCodesAlreadyIn) {
  CodeIndex index;
  index.reserve(0);
  EXPECT_EQ(index.find("A"), nullptr);
  for (int i = 0; i < 100; ++i) index.set("C" + std::to_string(i) + (i % 2 ? "-long-suffix" : ""), i);
  index.reserve(5000);
  index.reserve(10);  // never shrinks
  for (int i = 100; i < 5000; ++i) index.set("C" + std::to_string(i), i);
  EXPECT_EQ(index.size(), 5000u);
  ASSERT_NE(index.find("C99-long-suffix"), nullptr);
  EXPECT_EQ(*index.find("C99-long-suffix"), 99);
  ASSERT_NE(index.find("C4999"), nullptr);
  EXPECT_EQ(*index.find("C4999"), 4999);
  EXPECT_EQ(index.find("C99"), nullptr);
}

TEST(InternedText, ALoadersCacheGivesThePoolsTexts) {
  InternedTextCache cache;
  EXPECT_EQ(cache.textFor("AB12C"), InternedText("AB12C"));
  EXPECT_EQ(&cache.textFor("AB12C").str(), &InternedText("AB12C").str());
  EXPECT_EQ(cache.textFor(""), InternedText());
  EXPECT_NE(cache.textFor("AB12D"), cache.textFor("AB12C"));
}

TEST(InternedText, EqualTextsShareOneStringAcrossThreads) {
  std::vector<const std::string*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&seen, t] {
      for (int i = 0; i < 200; ++i) InternedText("T" + std::to_string(i));
      seen[t] = &InternedText("T42").str();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string* text : seen) EXPECT_EQ(text, seen[0]);

  const InternedText hrg("AB12C");
  EXPECT_TRUE(hrg == "AB12C" && hrg == std::string("AB12C") && hrg == std::string_view("AB12C"));
  EXPECT_TRUE(hrg != "AB12" && "AB12D" != hrg && hrg != InternedText());
  EXPECT_EQ(std::string("PBC") + hrg, "PBCAB12C");
  EXPECT_EQ(hrg.substr(0, 4), "AB12");
  EXPECT_TRUE(InternedText().empty());
  EXPECT_EQ(InternedText(""), InternedText());
}

TEST(TriggerEntries, KeepEntriesInOrderThroughCopiesMovesAndGrowth) {
  TriggerEntries one{{"H1", "", nullptr}};
  TriggerEntries many;
  for (int i = 0; i < 5; ++i) many.push_back({"H" + std::to_string(i), "UZ0" + std::to_string(i), nullptr});
  auto hrgs = [](const TriggerEntries& entries) {
    std::string all;
    for (const TriggerEntry& entry : entries) all += entry.hrg + ";";
    return all;
  };
  EXPECT_EQ(hrgs(one), "H1;");
  EXPECT_EQ(hrgs(many), "H0;H1;H2;H3;H4;");
  EXPECT_EQ(many.back().errorCode, "UZ04");

  TriggerEntries copy = many;
  TriggerEntries moved = std::move(copy);
  EXPECT_TRUE(copy.empty());
  copy = one;  // a moved-from object takes a new value
  one = std::move(moved);
  EXPECT_EQ(hrgs(copy), "H1;");
  EXPECT_EQ(hrgs(one), "H0;H1;H2;H3;H4;");
  EXPECT_EQ(hrgs(many), "H0;H1;H2;H3;H4;");
  EXPECT_EQ(one.at(4).hrg, "H4");
  EXPECT_THROW(one.at(5), std::out_of_range);
}

TEST(TriggerCodeMap, ListsStayInPlaceWhileCodesAreAdded) {
  TriggerCodeMap map;
  TriggerList& first = map.listFor("A");
  for (int i = 0; i < 3000; ++i) map.listFor("C" + std::to_string(i)).emplace_back();
  first.emplace_back();
  EXPECT_EQ(map.size(), 3001u);
  EXPECT_EQ(map.findCode("A"), &first);
  EXPECT_EQ(map.findCode("A")->size(), 1u);
  EXPECT_EQ(&map.listFor("C17"), map.findCode("C17"));
  EXPECT_EQ(map.findCode("C3000"), nullptr);
}

}  // namespace
}  // namespace marrowby
