// "DiagnosisCC": later codes that restate the primary diagnosis are left out.
#include "modes/apc/DiagnosisCcStep.h"

#include <gtest/gtest.h>

namespace marrowby {
namespace {

TEST(DiagnosisCcStep, LeavesOutRestatementsOfThePrimaryDiagnosis) {
  struct Case {
    TextList diagnoses;
    TextList expected;
  };
  const Case cases[] = {
      {{"S720", "S729", "S720", "S721"}, {"S720", "S721"}},
      // Three characters or fewer are always kept; so is a fourth character other than 9.
      {{"S72", "S72", "S729", "S7"}, {"S72", "S72", "S7"}},
      {{"S720X", "S729", "S720X", "S720Y", "S721X"}, {"S720X", "S720Y", "S721X"}},
      {{"S7", "S729"}, {"S7", "S729"}},  // a primary shorter than a category restates nothing
      {{"", "A01"}, {"", "A01"}},
      {{"A01"}, {"A01"}},
  };
  for (const Case& c : cases) {
    Episode episode;
    episode.setArray("Diagnosis", c.diagnoses);
    episode.setArray("DiagnosisCC", {"KEPT"});
    DiagnosisCcStep().run(episode);
    TextList expected = c.expected;
    expected.insert(expected.begin(), "KEPT");  // appended to what was there
    EXPECT_EQ(episode.ensureArray("DiagnosisCC"), expected) << c.diagnoses.front();
  }
}

TEST(DiagnosisCcStep, NoDiagnosesLeaveAnEmptyListAndCreateNoDiagnosis) {
  Episode absent;
  DiagnosisCcStep().run(absent);
  EXPECT_EQ(absent.arrays.size(), 1u);
  ASSERT_TRUE(absent.hasArray("DiagnosisCC"));
  EXPECT_TRUE(absent.findArray("DiagnosisCC")->empty());
  EXPECT_FALSE(absent.hasArray("Diagnosis"));

  Episode empty;
  empty.setArray("Diagnosis", {});
  DiagnosisCcStep().run(empty);
  ASSERT_TRUE(empty.hasArray("DiagnosisCC"));
  EXPECT_TRUE(empty.findArray("DiagnosisCC")->empty());
}

}  // namespace
}  // namespace marrowby
