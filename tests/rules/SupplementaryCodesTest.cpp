// The supplementary codes and their two predicates, which differ only on the empty text.
#include "rules/SupplementaryCodes.h"

#include <gtest/gtest.h>

namespace marrowby {
namespace {

TEST(SupplementaryCodes, TheEmptyTextIsPassedOverByRulesButNeverConsumed) {
  ReferenceData data;
  data.lists["Approach"].set("Y1", -1);
  data.lists["Approach"].set("", -1);  // a list may hold the empty text; deletion still ignores it
  data.lists["Site"].set("Z1", -1);
  const SupplementaryCodes codes{Bindings(data)};
  ASSERT_TRUE(codes.bound());
  struct Case {
    const char* code;
    bool orEmpty;  // rule evaluation
    bool asCode;   // code deletion
  };
  const Case cases[] = {{"Y1", true, true}, {"Z1", true, true}, {"", true, false},
                        {"P1", false, false}, {"y1", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(codes.isSupplementaryOrEmpty(c.code), c.orEmpty) << c.code;
    EXPECT_EQ(codes.isSupplementaryCode(c.code), c.asCode) << c.code;
  }

  // With "Site" missing the codes are not bound, but "Approach" still counts.
  data.lists.erase("Site");
  const SupplementaryCodes approachOnly{Bindings(data)};
  EXPECT_FALSE(approachOnly.bound());
  EXPECT_TRUE(approachOnly.isSupplementaryCode("Y1"));
  EXPECT_FALSE(approachOnly.isSupplementaryCode("Z1"));
  EXPECT_TRUE(SupplementaryCodes().isSupplementaryOrEmpty(""));
  EXPECT_FALSE(SupplementaryCodes().isSupplementaryCode("Y1"));
}

}  // namespace
}  // namespace marrowby
