#include "model/Record.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(episode.value("HRG"), "");
  EXPECT_TRUE(episode.array("Diagnosis").empty());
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
