#include "validation/EpisodeValidator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Record.h"
#include "support/ErrorLines.h"
#include "tables/ReferenceData.h"

namespace marrowby {
namespace {

using testing::describe;

class EpisodeValidatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_.validationLists["AGE"].add("40");
    data_.validationLists["EPIDUR"].add("1");
    data_.validationLists["BAND"].add("1");
    for (const char* code : {"A01", "B02"}) data_.validationLists["ICD"].add(code);
    data_.validationLists["OPCS"].add("P1");
  }

  ReferenceData data_;
  EpisodeValidator validator_{data_};
};

TEST_F(EpisodeValidatorTest, AddFieldRegistersInOrderAndRefusesUnknownLists) {
  EXPECT_TRUE(validator_.addField({"Age", "AGE", false}));
  EXPECT_TRUE(validator_.addField({"EpiDur", "EPIDUR", false, "0"}));
  EXPECT_TRUE(validator_.addField({"PerWtBand", "BAND", true, "", "PerWt"}));
  EXPECT_TRUE(validator_.addField({"Id", "", false, "", "", "Flagged"}));
  EXPECT_TRUE(validator_.addField({"NotAnItem", "", false}));
  EXPECT_FALSE(validator_.addField({"SEX", "NOLIST", false}));
  const auto& checks = validator_.checks();
  ASSERT_EQ(checks.size(), 5u);
  EXPECT_EQ(checks[0].dataItem, "Age");
  EXPECT_EQ(checks[0].kind, DataItemKind::Scalar);
  EXPECT_EQ(checks[0].list, data_.findValidationList("AGE"));
  EXPECT_EQ(checks[1].replacementValue, "0");
  EXPECT_EQ(checks[2].reportedName, "PerWt");
  EXPECT_TRUE(checks[2].allowBlank);
  EXPECT_EQ(checks[3].invalidFlagItem, "Flagged");
  EXPECT_EQ(checks[3].list, nullptr);
  EXPECT_EQ(checks[4].kind, DataItemKind::None);
}

TEST_F(EpisodeValidatorTest, ScalarChecks) {
  validator_.addField({"Age", "AGE", false, "0"});
  validator_.addField({"EpiDur", "EPIDUR", false, "0", "", "EpiDurV"});
  validator_.addField({"PerWtBand", "BAND", true, "", "PerWt"});
  validator_.addField({"Id", "", false});
  validator_.addField({"PINV", "", false});  // unregistered: never checked
  struct Case {
    const char* name;
    ValueMap before;
    bool passes;
    std::vector<std::string> errors;
    ValueMap after;
  };
  const Case cases[] = {
      {"all valid", {{"Age", "40"}, {"EpiDur", "1"}, {"Id", "x"}}, true, {},
       {{"Age", "40"}, {"EpiDur", "1"}, {"Id", "x"}}},
      {"absent items are created empty, not replaced", {{"EpiDur", "1"}}, false,
       {"Age|||2|0", "Id|||2|0"}, {{"Age", ""}, {"EpiDur", "1"}, {"Id", ""}}},
      {"empty value is blank", {{"Age", ""}, {"EpiDur", "1"}, {"Id", "x"}}, false, {"Age|||2|0"},
       {{"Age", ""}, {"EpiDur", "1"}, {"Id", "x"}}},
      {"refused value replaced and flagged", {{"Age", "40"}, {"EpiDur", "9"}, {"Id", "x"}}, false,
       {"EpiDur|9||3|0"}, {{"Age", "40"}, {"EpiDur", "0"}, {"EpiDurV", "F"}, {"Id", "x"}}},
      {"present flag item keeps its value",
       {{"Age", "40"}, {"EpiDur", "9"}, {"EpiDurV", "T"}, {"Id", "x"}}, false, {"EpiDur|9||3|0"},
       {{"Age", "40"}, {"EpiDur", "0"}, {"EpiDurV", "T"}, {"Id", "x"}}},
      {"reported name", {{"Age", "40"}, {"EpiDur", "1"}, {"Id", "x"}, {"PerWtBand", "7"}}, false,
       {"PerWt|7||3|0"}, {{"Age", "40"}, {"EpiDur", "1"}, {"Id", "x"}, {"PerWtBand", "7"}}},
      {"blank allowed and codes compared exactly",
       {{"Age", "40 "}, {"EpiDur", "1"}, {"Id", "x"}, {"PerWtBand", ""}, {"PINV", ""}}, false,
       {"Age|40 ||3|0"},
       {{"Age", "0"}, {"EpiDur", "1"}, {"Id", "x"}, {"PerWtBand", ""}, {"PINV", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Episode episode;
    episode.values = c.before;
    EXPECT_EQ(validator_.validate(episode), c.passes);
    EXPECT_EQ(describe(episode.errors), c.errors);
    EXPECT_EQ(episode.values, c.after);
    EXPECT_TRUE(episode.arrays.empty());
  }
}

TEST_F(EpisodeValidatorTest, ArrayChecks) {
  struct Case {
    const char* name;
    bool allowBlank;
    const char* replacement;
    const char* flag;
    bool present;
    TextList before;
    bool passes;
    std::vector<std::string> errors;
    TextList after;
  };
  const Case cases[] = {
      {"blank element skipped when allowed", true, "", "", true, {"A01", "", "C03"}, false,
       {"Diagnosis|C03|2|3|0"}, {"A01", "", "C03"}},
      {"blank element invalid when not allowed", false, "", "", true, {"A01", "", "C03"}, false,
       {"Diagnosis||1|3|0", "Diagnosis|C03|2|3|0"}, {"A01", "", "C03"}},
      {"refused elements replaced", false, "R", "Flag", true, {"C03", "B02", "D04"}, false,
       {"Diagnosis|C03|0|3|0", "Diagnosis|D04|2|3|0"}, {"R", "B02", "R"}},
      {"empty array passes", false, "", "", true, {}, true, {}, {}},
      {"absent array created empty", false, "R", "", false, {}, false, {"Diagnosis||0|2|0"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EpisodeValidator validator(data_);
    // The reported name never applies to array errors; the flag item has no effect on arrays.
    ASSERT_TRUE(
        validator.addField({"Diagnosis", "ICD", c.allowBlank, c.replacement, "Diag", c.flag}));
    Episode episode;
    if (c.present) episode.setArray("Diagnosis", c.before);
    EXPECT_EQ(validator.validate(episode), c.passes);
    EXPECT_EQ(describe(episode.errors), c.errors);
    ASSERT_TRUE(episode.hasArray("Diagnosis"));
    EXPECT_EQ(*episode.findArray("Diagnosis"), c.after);
    EXPECT_TRUE(episode.values.empty());
  }
}

TEST_F(EpisodeValidatorTest, AbsentArrayWithBlankAllowedStaysAbsent) {
  validator_.addField({"Procedure", "OPCS", true});
  Episode episode;
  EXPECT_TRUE(validator_.validate(episode));
  EXPECT_TRUE(episode.arrays.empty());
  EXPECT_TRUE(episode.errors.empty());
}

TEST_F(EpisodeValidatorTest, ArrayWithoutListAcceptsNonEmptyElements) {
  validator_.addField({"Procedure", "", false});
  Episode episode;
  episode.setArray("Procedure", {"anything", ""});
  EXPECT_FALSE(validator_.validate(episode));
  EXPECT_EQ(describe(episode.errors), std::vector<std::string>{"Procedure||1|3|0"});
}

// A list row with an empty code permits the empty text: an empty element is then in the list and
// passes even with blanks not allowed. An empty scalar is still blank.
TEST_F(EpisodeValidatorTest, ListThatPermitsTheEmptyText) {
  data_.validationLists["OPCS"].add("");
  validator_.addField({"Procedure", "OPCS", false});
  validator_.addField({"Age", "OPCS", false});
  Episode episode;
  episode.setArray("Procedure", {"P1", "", "P9"});
  episode.setValue("Age", "");
  EXPECT_FALSE(validator_.validate(episode));
  EXPECT_EQ(describe(episode.errors),
            (std::vector<std::string>{"Procedure|P9|2|3|0", "Age|||2|0"}));
}

TEST_F(EpisodeValidatorTest, FailedRegistrationLeavesTheFieldUnchecked) {
  EXPECT_FALSE(validator_.addField({"Age", "NOLIST", false}));
  Episode episode;
  EXPECT_TRUE(validator_.validate(episode));
  EXPECT_TRUE(episode.values.empty());
}

TEST_F(EpisodeValidatorTest, ChecksRunInRegistrationOrderAndAllRun) {
  validator_.addField({"Procedure", "OPCS", false});
  validator_.addField({"Age", "AGE", false});
  validator_.addField({"Diagnosis", "ICD", false});
  Episode episode;
  EXPECT_FALSE(validator_.validate(episode));
  EXPECT_EQ(describe(episode.errors),
            (std::vector<std::string>{"Procedure||0|2|0", "Age|||2|0", "Diagnosis||0|2|0"}));
  EXPECT_EQ(validator_.section(), ErrorSection::Episode);
}

}  // namespace
}  // namespace marrowby
