// Random admitted-care spells, built from the codes of ApcRequests.h with missing, empty, lower-case
// and malformed values mixed in, must always be answered, and the answers must keep the mode's
// invariants: an ungrouped record says "UZ01Z" and "U", the spell's "Success" is its HRG's, exactly
// one episode reports for the spell, and the episode count matches.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ApcRequests.h"

namespace marrowby {
namespace {

using testing::apcRows;
using testing::PreparedProcessor;

class RandomSpells {
 public:
  explicit RandomSpells(unsigned seed) : random_(seed) {}

  std::string spell(int episodes) {
    std::string text = R"({"Group":"APC","Spell":{)";
    if (chance(95)) text += R"("Id":"S",)";
    if (chance(5)) text += R"("Procedure":)" + list(kProcedures, 4) + ",";
    if (chance(5)) text += R"("Diagnosis":)" + list(kDiagnoses, 3) + ",";
    if (chance(5)) text += R"("SSC":)" + list(kDiagnoses, 2) + ",";
    if (chance(3)) text += R"("TraumaHRG":"X",)";
    text += R"("Episodes":[)";
    for (int e = 0; e < episodes; ++e) text += (e ? "," : "") + episode(e);
    return text + "]}}";
  }

 private:
  // Mostly codes that group, then codes that fail a record, then malformed ones.
  static constexpr const char* kDiagnoses[] = {"A01", "B01", "C01", "D01", "N01", "T01", "X01",
                                               "S720", "S729", "a01", "t01", "D02", "ZZZ", "",
                                               "U01"};
  static constexpr const char* kProcedures[] = {"P2", "P3", "P5", "C3", "U1", "U2", "R1", "B1",
                                                "Y1", "Z1", "M1", "A1+Y", "p3", "", "PX", "UX"};
  static constexpr const char* kNumbers[] = {"0", "1", "3", "5", "12", "", "-5", "x", "2147483647",
                                             "99999999999", " 3"};
  static constexpr const char* kSpecialties[] = {"300", "199", "315", "", "abc"};
  static constexpr const char* kClasses[] = {"1", "2", "3", "", "9"};
  static constexpr const char* kMethods[] = {"11", "21", "2A", ""};
  static constexpr const char* kSexes[] = {"1", "2", "3"};

  bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(random_) < percent; }
  // Usually the first value, else any of them.
  template <std::size_t N>
  const char* pick(const char* const (&values)[N], int usual = 0) {
    if (chance(usual)) return values[0];
    return values[std::uniform_int_distribution<std::size_t>(0, N - 1)(random_)];
  }
  // Codes from the front of values (those that group) with now and then any code.
  template <std::size_t N>
  std::string list(const char* const (&values)[N], int most) {
    std::string text = "[";
    const int n = std::uniform_int_distribution<int>(0, most)(random_);
    for (int i = 0; i < n; ++i) {
      const char* code = chance(90) ? values[std::uniform_int_distribution<std::size_t>(0, N - 5)(random_)]
                                    : pick(values);
      text += std::string(i ? "," : "") + "\"" + code + "\"";
    }
    return text + "]";
  }
  template <std::size_t N>
  void member(std::string& text, const char* name, const char* const (&values)[N]) {
    if (chance(98)) text += std::string(",\"") + name + "\":\"" + pick(values, 95) + "\"";
  }

  std::string episode(int index) {
    std::string text = "{\"Id\":\"" + std::to_string(chance(98) ? index + 1 : 1) + "\"";
    if (chance(98)) text += R"(,"PROCODET":"XXX")";
    if (chance(98)) text += std::string(R"(,"Age":")") + (chance(95) ? "40" : pick(kNumbers)) + "\"";
    member(text, "SEX", kSexes);
    member(text, "CLASSPAT", kClasses);
    member(text, "ADMIMETH", kMethods);
    member(text, "ADMISORC", kClasses);
    member(text, "DISDEST", kClasses);
    member(text, "DISMETH", kClasses);
    member(text, "EpiDur", kNumbers);
    member(text, "MAINSPEF", kSpecialties);
    member(text, "TRETSPEF", kSpecialties);
    member(text, "NEOCARE", kClasses);
    member(text, "CRITICALCAREDAYS", kNumbers);
    member(text, "REHABILITATIONDAYS", kNumbers);
    member(text, "SPCDAYS", kNumbers);
    if (chance(98)) text += R"(,"Diagnosis":)" + list(kDiagnoses, 6);
    if (chance(80)) text += R"(,"Procedure":)" + list(kProcedures, 8);
    if (chance(5)) text += R"(,"ProcedureOld":)" + list(kProcedures, 3);
    if (chance(10)) text += R"(,"SSC":)" + list(kDiagnoses, 2);
    if (chance(3)) text += R"(,"HRG":"AB12C","EpiCount":"7","DiagHRG":"ZZ01Z")";
    return text + "}";
  }

  std::mt19937 random_;
};

TEST(APCRandomSpells, AreAnsweredAndKeepTheModeInvariants) {
  PreparedProcessor processor(apcRows());
  RandomSpells spells(20261224);
  std::mt19937 sizes(7);
  const int rounds = 3000;
  int grouped = 0;
  for (int round = 0; round < rounds; ++round) {
    // Mostly short spells; now and then none, or more than a spell may hold.
    int episodes = std::uniform_int_distribution<int>(1, 6)(sizes);
    if (round % 50 == 0) episodes = 0;
    if (round % 500 == 1) episodes = 90;
    const std::string request = spells.spell(episodes);
    const testing::Response r(processor.process(request));
    ASSERT_TRUE(r.ok()) << request;
    SCOPED_TRACE(request + "\n" + r.text());

    const std::string hrg = r.spell("HRG");
    ASSERT_NE(hrg, "(absent)");
    EXPECT_EQ(r.spell("Success") == "true", hrg != R"("UZ01Z")");
    if (hrg == R"("UZ01Z")") {
      EXPECT_EQ(r.spell("GroupingMethodFlag"), R"("U")");
    } else {
      ++grouped;
    }
    if (episodes != 1) {
      EXPECT_EQ(r.spell("EpiCount"), "\"" + std::to_string(episodes) + "\"");
    }

    int reporting = 0;
    for (int e = 0; e < episodes; ++e) {
      const std::string success = r.episode(e, "Success");
      ASSERT_NE(success, "(absent)");
      if (success == "false") {
        EXPECT_EQ(r.episode(e, "HRG"), R"("UZ01Z")");
        EXPECT_EQ(r.episode(e, "GroupingMethodFlag"), R"("U")");
      }
      if (r.episode(e, "SpellReportFlag") == R"("1")") ++reporting;
    }
    EXPECT_EQ(r.episode(episodes, "Success"), "(no episode)");
    EXPECT_EQ(reporting, episodes == 0 ? 0 : 1);
    if (::testing::Test::HasFailure()) break;
  }
  // The mix must reach the grouping steps, not only the checks that refuse a record.
  EXPECT_GT(grouped, rounds / 10);
  EXPECT_LT(grouped, rounds * 9 / 10);
}

}  // namespace
}  // namespace marrowby
