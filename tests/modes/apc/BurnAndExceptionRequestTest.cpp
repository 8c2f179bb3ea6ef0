// Burn and global-exception HRGs through IProcessor::Process: the rows of ApcRequests.h plus a burn
// list that groups T31 to JA01A, refined through "Core3"/"HRG6" by its error code E1 to JA02B, and
// refuses T32 with UZ15; and an exception entry that sends X09 to a "U" HRG.
#include <gtest/gtest.h>

#include <string>

#include "ApcRequests.h"

namespace marrowby {
namespace {

using testing::apcRequest;
using testing::apcRows;
using testing::episode;
using testing::PreparedProcessor;
using testing::Response;

testing::TableRows burnRows() {
  testing::TableRows rows = apcRows();
  rows.lists.insert(rows.lists.end(), {"BurnT31,T31,", "BurnT32,T32,", "ExceptU,X09,"});
  rows.rules.insert(rows.rules.end(), {"IsT31,DataItemInList,Diagnosis,1,1,0,BurnT31",
                                       "IsT32,DataItemInList,Diagnosis,1,1,0,BurnT32",
                                       "IsX09,DataItemInList,Diagnosis,1,1,0,ExceptU"});
  rows.triggers.insert(rows.triggers.end(),
                       {"Core7,Default,0,IsT31,JA01A,,T,E1", "Core7,Default,0,IsT32,UZ01Z,,T,UZ15",
                        "Core3,HRG6,E1,T,JA02B,,T,", "Core5,Default,0,IsX09,UZ01Z,,T,",
                        "Core1,ICD,T31,T,DT31A,,T,"});
  return rows;
}

PreparedProcessor& apc() {
  static PreparedProcessor processor(burnRows());
  return processor;
}

constexpr const char* kBurnsError =
    R"({"Field":"Diagnosis","Message":"UZ15 - Burns primary diagnosis code of unspecified body )"
    R"(region or with no subsequent total body surface area(TBSA) code","Value":"","Index":""})";
constexpr const char* kExceptionError =
    R"({"Field":"EPISODE","Message":"Global exception grouped to chaper U","Value":"",)"
    R"("Index":""})";

TEST(BurnAndExceptionRequests, BurnIsRefinedAndComesBeforeProcedureAndDiagnosis) {
  const Response r(apc().process(apcRequest({episode("1", {"T31"}, {"P5"})})));
  ASSERT_TRUE(r.ok()) << r.text();
  EXPECT_EQ(r.episode(0, "HRG"), R"("JA02B")");
  EXPECT_EQ(r.episode(0, "GroupingMethodFlag"), R"("B")");
  EXPECT_EQ(r.episode(0, "DGVP"), R"("P5")");
  EXPECT_EQ(r.spell("Success"), "true");
}

TEST(BurnAndExceptionRequests, RefusedBurnAndUExceptionFailTheEpisodeWithTheirErrors) {
  struct Case {
    const char* diagnosis;
    std::string errors;
  };
  const Case cases[] = {
      {"T32", std::string("[") + kBurnsError + "]"},
      {"X09", std::string("[") + kExceptionError + "]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diagnosis);
    const Response r(apc().process(apcRequest({episode("1", {c.diagnosis}, {"P5"})})));
    ASSERT_TRUE(r.ok()) << r.text();
    EXPECT_EQ(r.episode(0, "Errors"), c.errors);
    EXPECT_EQ(r.episode(0, "HRG"), R"("UZ01Z")");
    EXPECT_EQ(r.episode(0, "GroupingMethodFlag"), R"("U")");
    EXPECT_EQ(r.episode(0, "Success"), "false");
    EXPECT_EQ(r.spell("Success"), "false");
  }
}

TEST(BurnAndExceptionRequests, SpellLevelBurnsErrorIsKeptOnTheSpell) {
  // No ranked procedure or diagnosis: the first episode is dominant, so the spell pass meets T32
  // again. Unlike the diagnosis and procedure UZ errors, the burns error stays in the spell's list,
  // written with its episode section.
  const Response r(apc().process(apcRequest({episode("1", {"T32"}), episode("2", {"D01"})})));
  ASSERT_TRUE(r.ok()) << r.text();
  EXPECT_EQ(r.episode(0, "Errors"), std::string("[") + kBurnsError + "]");
  std::string spellError = kBurnsError;
  spellError.insert(spellError.size() - 1, R"(,"Section":"episode")");
  EXPECT_EQ(r.spell("Errors"), "[" + spellError + "]");
  EXPECT_EQ(r.spell("HRG"), R"("UZ01Z")");
  EXPECT_EQ(r.spell("Success"), "false");
  EXPECT_EQ(r.episode(1, "HRG"), R"("DD01D")");
  EXPECT_EQ(r.episode(1, "Success"), "true");
}

}  // namespace
}  // namespace marrowby
