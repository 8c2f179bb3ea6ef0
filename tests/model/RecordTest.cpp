#include "model/Record.h"

#include <gtest/gtest.h>

#include <memory_resource>
#include <stdexcept>
#include <string>
#include <utility>

namespace marrowby {
namespace {

TEST(RecordTest, NewEpisodeIsEmptyAndUnsuccessful) {
  Episode episode;
  EXPECT_FALSE(episode.success);
  EXPECT_TRUE(episode.errors.empty());
  EXPECT_TRUE(episode.values.empty());
  EXPECT_TRUE(episode.arrays.empty());
}

TEST(RecordTest, FindNeverCreatesGetOrCreateDoes) {
  Episode episode;
  EXPECT_EQ(episode.findValue("HRG"), nullptr);
  EXPECT_EQ(episode.findArray("Diagnosis"), nullptr);
  EXPECT_TRUE(episode.values.empty());
  EXPECT_EQ(episode.ensureValue("HRG"), "");
  EXPECT_TRUE(episode.ensureArray("Diagnosis").empty());
  ASSERT_NE(episode.findValue("HRG"), nullptr);
  ASSERT_NE(episode.findArray("Diagnosis"), nullptr);
  EXPECT_EQ(episode.valueOr("Age", "none"), "none");
}

TEST(RecordTest, SetReplacesInsertKeepsValuesAndArraysAreIndependent) {
  Episode episode;
  episode.setValue("EpiCount", "2");
  EXPECT_FALSE(episode.insertValue("EpiCount", "5"));
  EXPECT_EQ(episode.valueOr("EpiCount"), "2");
  EXPECT_TRUE(episode.insertValue("Age", "5"));
  episode.setValue("EpiCount", "3");
  EXPECT_EQ(episode.valueOr("EpiCount"), "3");

  episode.appendToArray("Diagnosis", "A");
  episode.appendToArray("Diagnosis", "B");
  episode.setValue("Diagnosis", "text");
  EXPECT_EQ(*episode.findArray("Diagnosis"), (TextList{"A", "B"}));
  EXPECT_EQ(episode.valueOr("Diagnosis"), "text");
}

TEST(RecordTest, NamesOrderByLengthThenUnsignedBytes) {
  // Pairs (a, b) with a ordered before b; the word-wise comparison must agree with the bytes at
  // every position: a first difference followed by one the other way, a difference in the last byte,
  // bytes above 0x7F.
  const std::pair<std::string, std::string> ordered[] = {
      {"Id", "Age"},
      {"ACSD", "BCSD"},
      {"BCSD", "BCSE"},
      {"ABCD", "BACD"},
      {"CCL2D", "CCL3D"},
      {"EpiDurV", "EpiDurW"},
      {"ABCDEFGH", "ABCDEFGI"},
      {"ABCDEFGH", "BACDEFGH"},
      {"Loopback1", "Loopback2"},
      {"Procedure", "ProcedureP"},
      {"ABCDEFGHIJKL", "ABCDEFGHIJKM"},
      {"ABCDEFGHIJK\x7f", "ABCDEFGHIJK\x80"},
      {"A\x01" "CD", "A\xf0" "CD"},
      {"", "A"},
  };
  const NameOrder less;
  for (const auto& [a, b] : ordered) {
    EXPECT_TRUE(less(a, b)) << a << " < " << b;
    EXPECT_FALSE(less(b, a)) << b << " < " << a;
    EXPECT_FALSE(less(a, a)) << a;
  }
}

// Registered items ("Age", "Diagnosis") and other names ("PINV", a working item) side by side:
// entries never move while others are added, copies leave the arena, and equality ignores order.
TEST(RecordTest, RegisteredAndOtherNamesKeepTheirEntriesInPlace) {
  std::pmr::monotonic_buffer_resource arena;
  Episode episode(&arena);
  std::string& age = episode.ensureValue("Age");
  std::string& other = episode.ensureValue("PINV");
  TextList& diagnosis = episode.ensureArray("Diagnosis");
  age = "40";
  other = "x";
  diagnosis.push_back("A01");
  // Every item the catalogue knows, working items too: the fullest record there can be.
  for (std::size_t id = 0; id < kKnownItemCount; ++id) {
    episode.ensureValue(DataItemRegistry::nameOf(static_cast<ItemId>(id)));
    episode.ensureValue("Other" + std::to_string(id));
  }
  EXPECT_EQ(&age, episode.findValue("Age"));
  EXPECT_EQ(&other, episode.findValue("PINV"));
  EXPECT_EQ(&diagnosis, episode.findArray("Diagnosis"));
  EXPECT_EQ(episode.values.size(), 2 * kKnownItemCount + 1);
  EXPECT_EQ(episode.values.at("Age"), "40");
  EXPECT_THROW(episode.values.at("Nowhere"), std::out_of_range);

  const Episode copy = episode;
  EXPECT_EQ(copy.values.resource(), std::pmr::get_default_resource());
  EXPECT_EQ(copy.values, episode.values);
  EXPECT_EQ(copy.arrays, (ArrayMap{{"Diagnosis", {"A01"}}}));

  std::size_t seen = 0;
  for (const auto& [name, text] : episode.values) {
    EXPECT_EQ(episode.findValue(name), &text) << name;
    ++seen;
  }
  EXPECT_EQ(seen, episode.values.size());

  EXPECT_EQ((ValueMap{{"Age", "1"}, {"PINV", "2"}}), (ValueMap{{"PINV", "2"}, {"Age", "1"}}));
  EXPECT_NE((ValueMap{{"Age", "1"}}), (ValueMap{{"Age", "2"}}));
  EXPECT_NE((ValueMap{{"Age", "1"}}), (ValueMap{{"Agf", "1"}}));

  Episode moved(std::move(episode));
  EXPECT_EQ(&age, moved.findValue("Age"));
  episode.values.clear();
  EXPECT_TRUE(episode.values.empty());
  EXPECT_EQ(episode.findValue("Age"), nullptr);
  moved.values.clear();
  EXPECT_EQ(moved.findValue("Age"), nullptr);
  EXPECT_EQ(moved.findValue("PINV"), nullptr);
  EXPECT_TRUE(moved.insertValue("Age", "7"));
  EXPECT_EQ(moved.valueOr("Age"), "7");
}

TEST(RecordTest, ErrorsAreKeptInOrderAndRemovedByCondition) {
  Spell spell;
  EXPECT_EQ(spell.spellOutputRecord, &spell);
  spell.addError(GroupingError("A", "1", ErrorMessage::IsBlank, ErrorSection::Spell));
  spell.addError(GroupingError("B", "free"));
  spell.addError(GroupingError("C", "3", ErrorMessage::IsInvalid, ErrorSection::Spell));
  spell.removeErrorsIf([](const GroupingError& e) { return e.message == ErrorMessage::FreeText; });
  ASSERT_EQ(spell.errors.size(), 2u);
  EXPECT_EQ(spell.errors[0].field, "A");
  EXPECT_EQ(spell.errors[1].field, "C");
}

}  // namespace
}  // namespace marrowby
