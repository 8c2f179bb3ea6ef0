#include "validation/SpellValidator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Record.h"
#include "support/ErrorLines.h"
#include "tables/ReferenceData.h"

namespace marrowby {
namespace {

using testing::describe;

// One episode per element: its values.
void fill(Spell& spell, const std::vector<ValueMap>& episodes) {
  spell.episodes.resize(episodes.size());
  for (std::size_t i = 0; i < episodes.size(); ++i) spell.episodes[i].values = episodes[i];
}

ValueMap ep(const char* age, const char* id = nullptr, const char* duration = nullptr) {
  ValueMap values{{"Age", age}};
  if (id) values["Id"] = id;
  if (duration) values["EpiDurValue"] = duration;
  return values;
}

const char* const kFalls = "Age|||9|0";
const char* const kRises = "Age|||8|0";
const char* const kNotUnique = "Id|||6|0";
const char* const kTooMany = "|||7|0";
const char* const kAgeMissing = "Age|Age must be present in every episode||1|0";

TEST(SpellValidator, EpisodeChecks) {
  struct Case {
    const char* name;
    std::vector<ValueMap> episodes;
    bool passes;
    std::vector<std::string> errors;
  };
  const std::vector<ValueMap> tooMany(88, ep("40"));
  const Case cases[] = {
      {"one episode", {ep("40", "1")}, true, {}},
      {"ages falling twice", {ep("40"), ep("39"), ep("38")}, false, {kFalls}},
      {"rise of 1 after 0 days", {ep("40", nullptr, "0"), ep("41")}, true, {}},
      {"rise of 2 after 400 days", {ep("40", nullptr, "400"), ep("42")}, true, {}},
      {"rise of 2 after 364 days", {ep("40", nullptr, "364"), ep("42")}, false, {kRises}},
      {"duration of the later episode is not used", {ep("40"), ep("42", nullptr, "800")}, false,
       {kRises}},
      {"negative duration truncates toward zero", {ep("40", nullptr, "-400"), ep("40")}, true, {}},
      {"duration below -365 forbids staying", {ep("40", nullptr, "-730"), ep("41")}, false,
       {kRises}},
      {"falls and rises once each", {ep("40"), ep("30"), ep("40"), ep("30"), ep("40")}, false,
       {kFalls, kRises}},
      {"ages that are not numbers count 0", {ep("x"), ep(" 0y")}, true, {}},
      {"identifiers 1,2,1", {ep("40", "1"), ep("40", "2"), ep("40", "1")}, false, {kNotUnique}},
      {"identifiers 1,1,1", {ep("40", "1"), ep("40", "1"), ep("40", "1")}, false, {kNotUnique}},
      {"identifier only compared when both have one", {ep("40", "1"), ep("40"), ep("40", "1")},
       true, {}},
      {"missing age ends the validation", {ep("40"), {}, ep("10")}, false, {kAgeMissing}},
      {"88 episodes still run every check", tooMany, false, {kTooMany}},
      {"no episode", {}, false, {kTooMany}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReferenceData data;
    SpellValidator validator(data);
    Spell spell;
    fill(spell, c.episodes);
    EXPECT_EQ(validator.validate(spell), c.passes);
    EXPECT_EQ(describe(spell.errors), c.errors);
    for (const Episode& episode : spell.episodes) EXPECT_TRUE(episode.errors.empty());
  }
}

TEST(SpellValidator, TooManyEpisodesAndAnotherFinding) {
  ReferenceData data;
  SpellValidator validator(data);
  std::vector<ValueMap> episodes(88, ep("40"));
  episodes[87] = ep("39");
  Spell spell;
  fill(spell, episodes);
  EXPECT_FALSE(validator.validate(spell));
  EXPECT_EQ(describe(spell.errors), (std::vector<std::string>{kTooMany, kFalls}));
}

TEST(SpellValidator, ConsistencyItems) {
  struct Case {
    const char* name;
    std::vector<const char*> sex;  // nullptr: the episode lacks "SEX"
    bool passes;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {"agreeing", {"1", "1"}, true, {}},
      {"changing twice reports once", {"1", "1", "2", "2", "1"}, false, {"SEX|||10|0"}},
      {"absent from both episodes", {nullptr, nullptr}, false, {"SEX|||10|0"}},
      {"absent from one", {"1", nullptr}, false, {"SEX|||10|0"}},
      {"exact comparison", {"1", "1 "}, false, {"SEX|||10|0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReferenceData data;
    SpellValidator validator(data);
    validator.addConsistencyItem("SEX");
    validator.addConsistencyItem("SEX");  // a name listed twice is still reported once
    Spell spell;
    spell.episodes.resize(c.sex.size());
    for (std::size_t i = 0; i < c.sex.size(); ++i) {
      spell.episodes[i].values = ep("40");
      if (c.sex[i]) spell.episodes[i].setValue("SEX", c.sex[i]);
    }
    EXPECT_EQ(validator.validate(spell), c.passes);
    EXPECT_EQ(describe(spell.errors), c.errors);
  }
}

// Consistency of a pair is checked before its ages, and the missing age stops the spell's own
// field checks too.
TEST(SpellValidator, FindingsInOrderAndMissingAgeStopsFieldChecks) {
  ReferenceData data;
  SpellValidator validator(data);
  validator.addConsistencyItem("ADMIMETH");
  ASSERT_TRUE(validator.addField({"Id", "", false}));
  Spell spell;
  fill(spell, {{{"Age", "40"}, {"ADMIMETH", "1"}}, {{"ADMIMETH", "2"}}, {}});
  EXPECT_FALSE(validator.validate(spell));
  EXPECT_EQ(describe(spell.errors), (std::vector<std::string>{"ADMIMETH|||10|0", kAgeMissing}));
  EXPECT_FALSE(spell.hasValue("Id"));
}

TEST(SpellValidator, FieldChecksOnTheSpellUseSectionSpell) {
  ReferenceData data;
  data.validationLists["ADMIMETH"].add("11");
  SpellValidator validator(data);
  ASSERT_TRUE(validator.addField({"Id", "", false}));
  ASSERT_TRUE(validator.addField({"ADMIMETH", "ADMIMETH", false}));
  Spell spell;
  fill(spell, {ep("40", "a"), ep("40", "a")});
  spell.setValue("ADMIMETH", "99");
  EXPECT_FALSE(validator.validate(spell));
  EXPECT_EQ(describe(spell.errors),
            (std::vector<std::string>{kNotUnique, "Id|||2|1", "ADMIMETH|99||3|1"}));
  EXPECT_EQ(spell.valueOr("Id", "absent"), "");

  Spell valid;
  fill(valid, {ep("40", "a")});
  valid.setValue("Id", "S1");
  valid.setValue("ADMIMETH", "11");
  EXPECT_TRUE(validator.validate(valid));
  EXPECT_TRUE(valid.errors.empty());
}

}  // namespace
}  // namespace marrowby
