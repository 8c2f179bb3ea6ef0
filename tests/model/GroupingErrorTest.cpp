#include "model/GroupingError.h"

#include <gtest/gtest.h>

namespace marrowby {
namespace {

TEST(GroupingErrorTest, ConstructorsFillIndexMessageAndSection) {
  GroupingError positioned("Diagnosis", "X1", 0, ErrorMessage::IsInvalid, ErrorSection::Spell);
  EXPECT_EQ(positioned.index().view(), "0");
  EXPECT_EQ(positioned.section, ErrorSection::Spell);
  EXPECT_EQ(GroupingError("D", "v", -12, ErrorMessage::IsBlank, ErrorSection::Episode).index().view(), "-12");
  for (const auto& [position, text] : {std::pair<int, const char*>{2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}, {907, "907"}}) {
    EXPECT_EQ(GroupingError("D", "v", position, ErrorMessage::IsBlank, ErrorSection::Episode).index().view(), text);
  }

  GroupingError plain("Age", "", ErrorMessage::IsBlank, ErrorSection::Episode);
  EXPECT_EQ(plain.index().view(), "");
  EXPECT_EQ(plain.responseMessage(), "is blank");
  EXPECT_EQ(plain.responseValue(), "");
  EXPECT_EQ(plain.responseIndex().view(), "");

  GroupingError free("PLUGIN", "Internal grouping processor error");
  EXPECT_EQ(free.message, ErrorMessage::FreeText);
  EXPECT_EQ(free.section, ErrorSection::Episode);
  EXPECT_EQ(free.value, "Internal grouping processor error");
  EXPECT_EQ(free.responseMessage(), "Internal grouping processor error");
  EXPECT_EQ(free.responseValue(), "");
  EXPECT_EQ(free.responseIndex().view(), "");
}

TEST(GroupingErrorTest, MessageTableTexts) {
  const std::pair<int, const char*> rows[] = {
      {0, ""},
      {1, "Backwards compatibility"},
      {2, "is blank"},
      {3, "is invalid"},
      {4, "UZ01 - Invalid Primary Diagnosis"},
      {5, "UZ02 - Poorly Coded Primary Diagnosis"},
      {6, "is not unique in the spell"},
      {7, "Spell exceeds 87 episodes"},
      {8, "rises by more than expected in the spell"},
      {9, "falls in episodes in the spell"},
      {10, "is inconsistent in spell"},
      {11, "UZ05 - Invalid procedure for Casemix grouping purposes"},
      {12, "UZ06 - Poorly coded procedure for Casemix grouping purposes"},
      {13, "UZ14 - Renal (NRD) Error"},
      {14, "UZ11 - Neonatal Critical Care Error"},
      {15, "UZ21 - CCAC Inappropriate for NCC"},
      {16, "UZ13 - ACC grouping error"},
      {17, "UZ03 - Diagnosis Conflicts with Age"},
      {18, "UZ04 - Diagnosis Conflicts with Anatomical Site"},
      {19, "UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent total body "
           "surface area(TBSA) code"},
  };
  for (const auto& [code, text] : rows) {
    EXPECT_EQ(errorMessageText(static_cast<ErrorMessage>(code)), text) << code;
  }
  EXPECT_EQ(errorSectionText(ErrorSection::Episode), "episode");
  EXPECT_EQ(errorSectionText(ErrorSection::Spell), "spell");
}

}  // namespace
}  // namespace marrowby
