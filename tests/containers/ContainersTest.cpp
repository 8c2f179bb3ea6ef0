// The general containers: the text index (texts packed into a slot or kept aside), interned texts
// the list that keeps its first element in place and the set that spills to the heap.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "containers/InternedText.h"
#include "containers/SingleInlineVector.h"
#include "containers/SmallSet.h"
#include "containers/TextIndex.h"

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

TEST(TextIndex, FindsEveryTextByItsExactBytes) {
  std::vector<std::string> texts = awkwardTexts();
  TextIndex<int32_t> list;
  for (std::size_t i = 0; i < texts.size(); ++i) list.set(texts[i], static_cast<int32_t>(i));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const int32_t* value = list.find(texts[i]);
    ASSERT_NE(value, nullptr) << i;
    // A duplicate text keeps the value of its last set().
    EXPECT_EQ(texts[static_cast<std::size_t>(*value)], texts[i]);
  }
  EXPECT_EQ(list.find(std::string(20, 'a')), nullptr);
  EXPECT_EQ(list.find(std::string("a\0", 2) + std::string(18, 'b')), nullptr);
  EXPECT_EQ(list.find("b"), nullptr);
}

// The value of code, or -1 when absent.
int32_t valueOf(const TextIndex<int32_t>& index, const std::string& code) {
  const int32_t* value = index.find(code);
  return value == nullptr ? -1 : *value;
}

TEST(TextIndex, ALaterValueReplacesAndGrowthKeepsEveryCode) {
  TextIndex<int32_t> list;
  EXPECT_EQ(list.find(""), nullptr);  // an empty list answers without a table
  for (int i = 0; i < 5000; ++i) list.set("C" + std::to_string(i) + (i % 2 ? "-long-suffix" : ""), i);
  list.set("C7-long-suffix", -7);
  list.set("C8", -8);
  EXPECT_EQ(list.size(), 5000u);
  EXPECT_EQ(valueOf(list, "C7-long-suffix"), -7);
  EXPECT_EQ(valueOf(list, "C8"), -8);
  EXPECT_EQ(valueOf(list, "C4999-long-suffix"), 4999);
  EXPECT_EQ(valueOf(list, "C4999"), -1);  // absent
  EXPECT_EQ(valueOf(list, "C4998-long-suffix"), -1);
}

TEST(TextIndex, ReservingKeepsTheCodesAlreadyIn) {
  TextIndex<int32_t> index;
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

// A plain element of two interned texts, as a trigger's entries are.
struct Entry {
  InternedText hrg;
  InternedText errorCode;
};

TEST(SingleInlineVector, KeepsElementsInOrderThroughCopiesMovesAndGrowth) {
  using TriggerEntries = SingleInlineVector<Entry>;
  TriggerEntries one{{"H1", ""}};
  TriggerEntries many;
  for (int i = 0; i < 5; ++i) many.push_back({"H" + std::to_string(i), "UZ0" + std::to_string(i)});
  auto hrgs = [](const TriggerEntries& entries) {
    std::string all;
    for (const Entry& entry : entries) all += entry.hrg + ";";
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

TEST(SmallSet, CountsEachMemberOnceInPlaceAndAfterSpilling) {
  SmallSet<int, 4> set;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(set.insert(i % 6), i < 6) << round << i;
    EXPECT_EQ(set.size(), 6u);  // past the four in place
    EXPECT_TRUE(set.contains(5));
    EXPECT_FALSE(set.contains(6));
    set.clear();
    EXPECT_EQ(set.size(), 0u);
    EXPECT_FALSE(set.contains(0));
  }
}

}  // namespace
}  // namespace marrowby
