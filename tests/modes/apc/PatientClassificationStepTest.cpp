// Patient classification: age band and admission type from the spell-level copies.
#include "modes/apc/PatientClassificationStep.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace marrowby {
namespace {

struct Case {
  const char* name;
  const char* age;  // "PSSAge"; nullptr: absent
  const char* patientClass;  // "PSSCLASSPAT"
  const char* method;        // "ADMIMETH"
  const char* ageType;       // expected; nullptr: not written
  const char* admiType;
  const char* admiTypeNE;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PatientClassification : public ::testing::TestWithParam<Case> {};

TEST_P(PatientClassification, FollowsTheTable) {
  const Case& c = GetParam();
  Episode record;
  if (c.age) record.setValue("PSSAge", c.age);
  if (c.patientClass) record.setValue("PSSCLASSPAT", c.patientClass);
  if (c.method) record.setValue("ADMIMETH", c.method);
  EXPECT_TRUE(PatientClassificationStep().run(record));
  auto read = [&](const char* name) -> std::string {
    const std::string* value = record.findValue(name);
    return value ? *value : "(absent)";
  };
  EXPECT_EQ(read("AgeType"), c.ageType ? c.ageType : "(absent)");
  EXPECT_EQ(read("AdmiType"), c.admiType ? c.admiType : "(absent)");
  EXPECT_EQ(read("AdmiTypeNE"), c.admiTypeNE ? c.admiTypeNE : "(absent)");
  EXPECT_EQ(record.hasValue("PSSAge"), c.age != nullptr);  // inputs are never created
}

const Case kCases[] = {
    {"EighteenIsAChild", "18", "1", "11", "Child", "ELE", ""},
    {"NineteenIsAnAdult", "19", "1", "11", "Adult", "ELE", ""},
    {"LeadingDigitsCount", "7 years", "1", "11", "Child", "ELE", ""},
    {"LeadingBlanksAndSign", " +40", "1", "11", "Adult", "ELE", ""},
    {"NegativeIsAChild", "-3", "1", "11", "Child", "ELE", ""},
    {"LettersAreNoAge", "abc", "1", "11", "", "ELE", ""},
    {"OutOfRangeIsNoAge", "99999999999", "1", "11", "", "ELE", ""},
    {"NoAgeWritesNoBand", nullptr, "1", "11", nullptr, "ELE", ""},
    {"EmptyAgeWritesNoBand", "", "1", "11", nullptr, "ELE", ""},
    {"EmergencyOrdinary", "40", "1", "21", "Adult", "NON", "EMR"},
    {"DayCase", "40", "2", "11", "Adult", "DAY", ""},
    {"RegularDay", "40", "3", "12", "Adult", "REG", ""},
    {"RegularNight", "40", "4", "13", "Adult", "REG", ""},
    {"OtherClassWritesNoType", "40", "5", "13", "Adult", nullptr, ""},
    {"EmergencyDayCase", "40", "2", "2A", "Adult", "NON", ""},
    {"ClassIsComparedWhole", "40", "11", "11", "Adult", nullptr, ""},
    {"EmptyClassStops", "40", "", "21", "Adult", nullptr, nullptr},
    {"NoMethodStops", "40", "1", nullptr, "Adult", nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(PatientClassificationStep, PatientClassification,
                         ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace marrowby
