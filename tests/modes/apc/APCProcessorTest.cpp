// The admitted patient care mode through IProcessor::Process, on a processor prepared from the rows
// listed in ApcRequests.h: the episode check, durations, the HRG assembly order, one-episode and
// longer spells, unbundling, classification and preparation.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "ApcRequests.h"
#include "modes/apc/APCProcessor.h"

namespace marrowby {
namespace {

using testing::apcRequest;
using testing::apcRows;
using testing::episode;
using testing::PreparedProcessor;
using testing::Response;

PreparedProcessor& apc() {
  static PreparedProcessor processor(apcRows());
  return processor;
}

Response group(const std::string& request) {
  Response response(apc().process(request));
  EXPECT_TRUE(response.ok()) << response.text();
  return response;
}

TEST(APCProcessor, OneEpisodeSpellAnswersFromItsEpisode) {
  // Lower-case codes are grouped, and copied into "PDiag" and "SDiag", in upper case; "SSC" and
  // "SpellSSC" appear empty because "SpellSSC" := "SSC" creates the episode's "SSC".
  EXPECT_EQ(apc().process(apcRequest({episode("1", {"a01", "b01"}, {"p3"})})),
            R"({"Success":true,"Id":"S","HRG":"PP03P","GroupingMethodFlag":"P","DGVP":"P3",)"
            R"("PDiag":"A01","SDiag":"B01","EpiCount":"1","EpiDur":"3","CRITICALCAREDAYS":"0",)"
            R"("PBC":"PBC01A","SpellSSC":[],"BP":["BP03"],"Episodes":[{"Id":"1","Success":true,)"
            R"("HRG":"PP03P","GroupingMethodFlag":"P","DGVP":"P3","PBC":"PBC01A","EpiDur":"3",)"
            R"("SpellReportFlag":"1","SSC":[]}]})");
}

TEST(APCProcessor, OneEpisodeSpellCopiesItsSpellItemsAndClassifies) {
  const Response r = group(apcRequest(
      {episode("1", {"A01"}, {}, R"("SSC":["Q1","Q2"],"CLASSPAT":"2","Age":"7")")},
      R"("ExtraSpellItems":["PSSCLASSPAT","PSSAge","SpellReportingEpiDur","SpellEpiDurValue",)"
      R"("AgeType","AdmiType","AdmiTypeNE","SDiag"])"));
  EXPECT_EQ(r.spell("SpellSSC"), R"(["Q1","Q2"])");
  EXPECT_EQ(r.spell("PSSCLASSPAT"), R"("2")");
  EXPECT_EQ(r.spell("PSSAge"), R"("7")");
  EXPECT_EQ(r.spell("SpellReportingEpiDur"), R"("3")");
  EXPECT_EQ(r.spell("SpellEpiDurValue"), R"("3")");
  EXPECT_EQ(r.spell("AgeType"), R"("Child")");
  EXPECT_EQ(r.spell("AdmiType"), R"("DAY")");
  EXPECT_EQ(r.spell("AdmiTypeNE"), R"("")");
  EXPECT_EQ(r.spell("SDiag"), "(absent)");  // one diagnosis only
  EXPECT_EQ(r.spell("BP"), R"(["BPA1"])");
}

TEST(APCProcessor, OneEpisodeValuesSentInTheRequestSurviveTheirInserts) {
  const Response r = group(apcRequest({episode("1", {"A01", "B01"}, {},
                                               R"("EpiCount":"9","PDiag":"Z99")")}));
  EXPECT_EQ(r.spell("EpiCount"), R"("9")");
  EXPECT_EQ(r.spell("PDiag"), R"("Z99")");
  EXPECT_EQ(r.spell("SDiag"), R"("B01")");
}

struct AssemblyCase {
  const char* name;
  std::initializer_list<std::string> diagnoses;
  std::initializer_list<std::string> procedures;
  const char* hrg;
  const char* flag;
};

void PrintTo(const AssemblyCase& c, std::ostream* os) { *os << c.name; }

class HrgAssemblyOrder : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(HrgAssemblyOrder, TakesTheFirstCandidate) {
  const AssemblyCase& c = GetParam();
  const Response r = group(apcRequest({episode("1", c.diagnoses, c.procedures)}));
  EXPECT_EQ(r.episode(0, "HRG"), std::string("\"") + c.hrg + "\"");
  EXPECT_EQ(r.episode(0, "GroupingMethodFlag"), std::string("\"") + c.flag + "\"");
}

const AssemblyCase kAssemblyCases[] = {
    {"DiagnosisAlone", {"A01"}, {}, "DA01A", "D"},
    {"ProcedureBeforeDiagnosis", {"A01"}, {"P2", "P5"}, "PP05P", "P"},
    {"ExceptionBeforeDiagnosis", {"X01"}, {}, "GX01X", "G"},
    {"ProcedureBeforeException", {"X01"}, {"P2"}, "PP02P", "P"},
    {"TraumaBeforeProcedure", {"T01"}, {"P5"}, "TT01T", "M"},
    {"TraumaRefinedByItsProcedure", {"T01"}, {"P5", "M1"}, "TM01M", "M"},
    {"CombinedProcedureGroups", {"A01"}, {"P3", "C3"}, "PP05P", "P"},
    {"NoCandidate", {"D02"}, {}, "UZ01Z", "U"},
};

INSTANTIATE_TEST_SUITE_P(APCProcessor, HrgAssemblyOrder, ::testing::ValuesIn(kAssemblyCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct CheckCase {
  const char* name;
  std::string episode;
  const char* errors;  // the episode's whole "Errors"
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class EpisodeFailures : public ::testing::TestWithParam<CheckCase> {};

TEST_P(EpisodeFailures, ReportTheReasonAndUngroup) {
  const Response r = group(apcRequest({GetParam().episode}));
  EXPECT_EQ(r.episode(0, "Errors"), GetParam().errors);
  EXPECT_EQ(r.episode(0, "Success"), "false");
  EXPECT_EQ(r.episode(0, "HRG"), R"("UZ01Z")");
  EXPECT_EQ(r.episode(0, "GroupingMethodFlag"), R"("U")");
  EXPECT_EQ(r.spell("Success"), "false");
  EXPECT_EQ(r.spell("HRG"), R"("UZ01Z")");
  EXPECT_EQ(r.spell("BP"), "(absent)");
  EXPECT_EQ(r.spell("SpellSSC"), "(absent)");
}

const CheckCase kCheckCases[] = {
    {"NoId", episode("", {"A01"}),
     R"([{"Field":"Id","Message":"is blank","Value":"","Index":""}])"},
    {"BlankPrimaryDiagnosis", episode("1", {"", "A01"}),
     R"([{"Field":"Diagnosis","Message":"is blank","Value":"","Index":"0"}])"},
    {"NoDiagnosis", episode("1", {}),
     R"([{"Field":"Diagnosis","Message":"is blank","Value":"","Index":"0"}])"},
    {"InvalidSex", episode("1", {"A01"}, {}, R"("SEX":"3")"),
     R"([{"Field":"SEX","Message":"is invalid","Value":"3","Index":""}])"},
    {"NoProviderCode", R"({"Id":"1","Age":"40","SEX":"1","CLASSPAT":"1","EpiDur":"1",)"
                       R"("TRETSPEF":"300","Diagnosis":["A01"]})",
     R"([{"Field":"PROCODET","Message":"is blank","Value":"","Index":""}])"},
    {"InvalidPrimaryDiagnosis", episode("1", {"U01"}),
     R"([{"Field":"Diagnosis","Message":"UZ01 - Invalid Primary Diagnosis","Value":"U01",)"
     R"("Index":"0"}])"},
    {"PoorlyCodedDominantProcedure", episode("1", {"A01"}, {"Y1", "PX"}),
     R"([{"Field":"Procedure","Message":"UZ06 - Poorly coded procedure for Casemix grouping )"
     R"(purposes","Value":"PX","Index":"1"}])"},
    {"InvalidUnbundledProcedure", episode("1", {"A01"}, {"UX"}),
     R"([{"Field":"Procedure","Message":"UZ05 - Invalid procedure for Casemix grouping )"
     R"(purposes","Value":"UX","Index":"0"}])"},
};

INSTANTIATE_TEST_SUITE_P(APCProcessor, EpisodeFailures, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(APCProcessor, RefusedDurationIsReplacedAndFlagged) {
  const Response r = group(apcRequest({episode("1", {"A01"}, {}, R"("EpiDur":"4")")},
                                      R"("ExtraEpisodeItems":["EpiDurValue","EpiDurV"])"));
  EXPECT_EQ(r.episode(0, "Errors"),
            R"([{"Field":"EpiDur","Message":"is invalid","Value":"4","Index":""}])");
  EXPECT_EQ(r.episode(0, "EpiDur"), R"("0")");
  EXPECT_EQ(r.episode(0, "EpiDurValue"), R"("0")");
  EXPECT_EQ(r.episode(0, "EpiDurV"), R"("F")");
}

struct DurationCase {
  const char* name;
  const char* days;  // members of the episode
  const char* epiDur;
  const char* epiDurArray;
  const char* reporting;
};

void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.name; }

class Durations : public ::testing::TestWithParam<DurationCase> {};

TEST_P(Durations, AreNetOfTheOtherDayCounts) {
  const DurationCase& c = GetParam();
  const Response r =
      group(apcRequest({episode("1", {"A01"}, {}, c.days)},
                       R"("ExtraEpisodeItems":["EpiDurValue","EpiDurArray","ReportingEpiDur"])"));
  EXPECT_EQ(r.episode(0, "EpiDur"), c.epiDur);
  EXPECT_EQ(r.episode(0, "EpiDurValue"), R"("3")");
  EXPECT_EQ(r.episode(0, "EpiDurArray"), c.epiDurArray);
  EXPECT_EQ(r.episode(0, "ReportingEpiDur"), c.reporting);
}

const DurationCase kDurationCases[] = {
    {"NoOtherDays", R"("EpiDur":"3")", R"("3")", R"(["3","","","0"])", R"("3")"},
    {"CriticalCareTakesAllDaysOfAnOrdinaryAdmission",
     R"("CRITICALCAREDAYS":"5","REHABILITATIONDAYS":"0","SPCDAYS":"0")", R"("0")",
     R"(["0","5","0","0"])", R"("1")"},
    {"ZeroDaysOfADayCaseStayZero",
     R"("CLASSPAT":"2","CRITICALCAREDAYS":"1","REHABILITATIONDAYS":"2")", R"("0")",
     R"(["0","1","2","0"])", R"("0")"},
    {"EachCountIsSubtracted", R"("CRITICALCAREDAYS":"1","SPCDAYS":"1")", R"("1")",
     R"(["1","1","","1"])", R"("1")"},
};

INSTANTIATE_TEST_SUITE_P(APCProcessor, Durations, ::testing::ValuesIn(kDurationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(APCProcessor, EpisodeKeepsItsOriginalProceduresAndComplicationDiagnoses) {
  const Response r = group(apcRequest({episode("1", {"S720", "S729", "S720", "s721"}, {"P3", "C3"})},
                                      R"("ExtraEpisodeItems":["ProcedureOld","DiagnosisCC"])"));
  EXPECT_EQ(r.episode(0, "ProcedureOld"), R"(["P3","C3"])");
  EXPECT_EQ(r.episode(0, "DiagnosisCC"), R"(["S720","S721"])");
  EXPECT_EQ(r.episode(0, "DGVP"), R"("P5")");
}

// "DiagnosisCC" exists on every episode and on the record of a longer spell, as [] when there is
// nothing to keep; building it never creates "Diagnosis" on the spell record.
TEST(APCProcessor, ComplicationDiagnosesExistAlsoWithoutDiagnoses) {
  struct Case {
    const char* name;
    std::string request;
    const char* spellDiagnosisCc;
    const char* spellDiagnosis;
    const char* episodeDiagnosisCc;  // of the first episode
  };
  const std::string extras =
      R"("ExtraSpellItems":["DiagnosisCC","Diagnosis"],"ExtraEpisodeItems":["DiagnosisCC"])";
  const Case cases[] = {
      // "Diagnosis" here comes from the diagnosis HRG step, which creates it.
      {"NoEpisodes", R"({"Group":"APC",)" + extras + R"(,"Spell":{"Id":"S1","Episodes":[]}})",
       "[]", "[]", "(no episode)"},
      // A one-episode spell answers from its episode, which the episode check gave a "Diagnosis".
      {"EmptyDiagnosis", apcRequest({episode("1", {})}, extras), "[]", "[]", "[]"},
      {"AbsentDiagnosis",
       apcRequest({R"({"Id":"1","Age":"40","SEX":"1","EpiDur":"1"})"}, extras), "[]", "[]",
       "[]"},
      {"LongerSpellWithoutDiagnoses", apcRequest({episode("1", {}), episode("2", {})}, extras),
       R"([""])", R"([""])", "[]"},
      {"LongerSpellWithDiagnoses",
       apcRequest({episode("1", {"D01"}), episode("2", {"B01", "B019", "D01"})}, extras),
       R"(["B01","D01","D01"])", R"(["B01","B019","D01","D01"])", R"(["D01"])"},
  };
  for (const Case& c : cases) {
    const Response r = group(c.request);
    EXPECT_EQ(r.spell("DiagnosisCC"), c.spellDiagnosisCc) << c.name;
    EXPECT_EQ(r.spell("Diagnosis"), c.spellDiagnosis) << c.name;
    EXPECT_EQ(r.episode(0, "DiagnosisCC"), c.episodeDiagnosisCc) << c.name;
  }
  // The same for a spell record whose summary did not run (an unprepared mode): an empty list,
  // and no "Diagnosis".
  APCProcessor mode;
  Spell spell;
  spell.episodes.resize(2);
  EXPECT_TRUE(mode.Process(spell));
  ASSERT_TRUE(spell.hasArray("DiagnosisCC"));
  EXPECT_TRUE(spell.findArray("DiagnosisCC")->empty());
  EXPECT_FALSE(spell.hasArray("Diagnosis"));
  EXPECT_TRUE(spell.episodes[1].hasArray("DiagnosisCC"));
}

// The gate is no data item: a host asking for "GateTriggerField" or "GateTriggerPos" gets neither,
// whether a step wrote the gate or the request sent it (as before the gate was kept typed).
TEST(APCProcessor, GateItemsAreNeverAnswered) {
  const std::string extras =
      R"("ExtraSpellItems":["GateTriggerField","GateTriggerPos"],)"
      R"("ExtraEpisodeItems":["GateTriggerField","GateTriggerPos"])";
  for (const std::string& more : {std::string(), std::string(R"("GateTriggerField":"Procedure",)"
                                                              R"("GateTriggerPos":"0")")}) {
    const Response r = group(apcRequest({episode("1", {"A01"}, {"P3"}, more)}, extras));
    for (const char* name : {"GateTriggerField", "GateTriggerPos"}) {
      EXPECT_EQ(r.spell(name), "(absent)") << more;
      EXPECT_EQ(r.episode(0, name), "(absent)") << more;
    }
  }
}

TEST(APCProcessor, UnbundledHrgsFollowTheProcedureWalk) {
  // U1: group A; then the "TRETSPEF" HRG; R1: group B, counted by rehabilitation days; U2: the
  // first group-A section that holds it; then the palliative care HRG counted by its days.
  const Response r = group(apcRequest({episode(
      "1", {"A01"}, {"U1", "R1", "U2"},
      R"("TRETSPEF":"199","REHABILITATIONDAYS":"12","SPCDAYS":"5","EpiDur":"12")")}));
  EXPECT_EQ(r.episode(0, "UnbundledHRG"), R"(["UA01A","UN01N","VC01Z*12","UC02A","SD03A*5"])");
  EXPECT_EQ(r.spell("UnbundledHRG"), R"(["UA01A","UN01N","VC01Z*12","UC02A","SD03A*5"])");
  EXPECT_EQ(r.episode(0, "Success"), "true");
}

TEST(APCProcessor, EpisodeWithoutUnbundledActivityHasNoUnbundledList) {
  const Response r = group(apcRequest({episode("1", {"A01"}, {"P3"})}));
  EXPECT_EQ(r.episode(0, "UnbundledHRG"), "(absent)");
}

// Longer spells.

TEST(APCProcessor, ProcedureRankedAboveTwoChoosesTheDominantEpisode) {
  const Response r = group(apcRequest(
      {episode("1", {"A01"}), episode("2", {"B01", "D01"}, {"P3"}, R"("Age":"41")"),
       episode("3", {"C01"}, {}, R"("Age":"41","DISMETH":"4")")},
      R"("ExtraSpellItems":["Diagnosis","Procedure","Age","PSSAge","DISMETH","SpellReportingEpiDur"])"));
  EXPECT_EQ(r.spell("Success"), "true");
  EXPECT_EQ(r.spell("EpiCount"), R"("3")");
  EXPECT_EQ(r.spell("Diagnosis"), R"(["B01","D01","A01","C01"])");
  EXPECT_EQ(r.spell("Procedure"), R"(["|","P3","|"])");
  EXPECT_EQ(r.spell("PDiag"), R"("B01")");
  EXPECT_EQ(r.spell("SDiag"), R"("D01")");
  EXPECT_EQ(r.spell("Age"), R"("41")");
  EXPECT_EQ(r.spell("PSSAge"), R"("40")");
  EXPECT_EQ(r.spell("DISMETH"), R"("4")");
  EXPECT_EQ(r.spell("EpiDur"), R"("9")");
  EXPECT_EQ(r.spell("SpellReportingEpiDur"), R"("9")");
  EXPECT_EQ(r.spell("HRG"), R"("PP03P")");
  EXPECT_EQ(r.spell("GroupingMethodFlag"), R"("P")");
  EXPECT_EQ(r.spell("DGVP"), R"("P3")");
  EXPECT_EQ(r.spell("PBC"), R"("PBC02U1")");
  EXPECT_EQ(r.spell("BP"), R"(["BP03"])");
  EXPECT_EQ(r.spell("SpellSSC"), "[]");
  for (std::size_t e = 0; e < 3; ++e) {
    EXPECT_EQ(r.episode(e, "SpellReportFlag"), e == 1 ? R"("1")" : R"("0")") << e;
    EXPECT_EQ(r.episode(e, "SSC"), "(absent)") << e;
  }
}

struct DominanceCase {
  const char* name;
  std::initializer_list<std::string> episodes;
  const char* diagnosis;  // the spell's "Diagnosis"
  const char* pdiag;
  const char* flags;  // "SpellReportFlag" of each episode
};

void PrintTo(const DominanceCase& c, std::ostream* os) { *os << c.name; }

class DominantEpisode : public ::testing::TestWithParam<DominanceCase> {};

TEST_P(DominantEpisode, LeadsTheSpellDiagnoses) {
  const DominanceCase& c = GetParam();
  const Response r = group(apcRequest(c.episodes, R"("ExtraSpellItems":["Diagnosis"])"));
  EXPECT_EQ(r.spell("Diagnosis"), c.diagnosis);
  EXPECT_EQ(r.spell("PDiag"), c.pdiag);
  std::string flags;
  for (std::size_t e = 0; e < c.episodes.size(); ++e) flags += r.episode(e, "SpellReportFlag");
  EXPECT_EQ(flags, c.flags);
}

const DominanceCase kDominanceCases[] = {
    // A procedure ranked 2 decides nothing: the highest "DiagHier" rank does, ties to the earlier.
    {"ProcedureRankTwoLeavesItToTheDiagnoses",
     {episode("1", {"A01"}), episode("2", {"B01", "D01"}, {"P2"}), episode("3", {"C01"})},
     R"(["B01","D01","A01","C01"])", R"("B01")", R"("0""1""0")"},
    {"TraumaOnTheFirstEpisodeOutranksAnyProcedure",
     {episode("1", {"T01"}), episode("2", {"A01"}, {"P5"})}, R"(["T01","A01"])", R"("T01")",
     R"("1""0")"},
    {"NothingRankedKeepsTheFirstAndEpisodeOrder",
     {episode("1", {"D01"}), episode("2", {"D01", "A01"})}, R"(["D01","","A01"])", R"("D01")",
     R"("1""0")"},
    {"EveryEpisodeWithAPncoCodeKeepsThem",
     {episode("1", {"N01"}), episode("2", {"N01", "D01"})}, R"(["N01","","D01"])", R"("N01")",
     R"("1""0")"},
    {"OneEpisodeWithoutAPncoCodeClearsThemAll",
     {episode("1", {"N01"}), episode("2", {"D01", "N01"}), episode("3", {"D02"})},
     R"(["","D01","","D02"])", R"("N01")", R"("1""0""0")"},
};

INSTANTIATE_TEST_SUITE_P(APCProcessor, DominantEpisode, ::testing::ValuesIn(kDominanceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(APCProcessor, TraumaOnTheFirstEpisodeGroupsTheSpellAsTrauma) {
  const Response r =
      group(apcRequest({episode("1", {"T01"}), episode("2", {"A01"}, {"P5"})}));
  EXPECT_EQ(r.spell("HRG"), R"("TT01T")");
  EXPECT_EQ(r.spell("GroupingMethodFlag"), R"("M")");
}

TEST(APCProcessor, SpellProceduresAreBuiltFromTheEpisodesAlone) {
  // The spell's own "Procedure" and "ProcedureOld" from the request are replaced.
  const Response r = group(apcRequest(
      {episode("1", {"A01"}, {"A1", "", "B2"}), episode("2", {"A01"}, {""}),
       episode("3", {"A01"}, {"C3"})},
      R"("ExtraSpellItems":["Procedure","ProcedureOld"])",
      R"("Procedure":["P5"],"ProcedureOld":["P5"])"));
  EXPECT_EQ(r.spell("Procedure"), R"(["A1","","B2","|","|","C3"])");
  EXPECT_EQ(r.spell("ProcedureOld"), R"(["A1","","B2","","C3"])");
  EXPECT_EQ(r.spell("DGVP"), "(absent)");
}

TEST(APCProcessor, SpellWithoutADominantDiagnosisAnswersAnEmptyPDiag) {
  const Response r = group(apcRequest({episode("1", {}), episode("2", {"D01"})},
                                      R"("ExtraSpellItems":["Diagnosis"])"));
  EXPECT_EQ(r.spell("Diagnosis"), R"(["","D01"])");
  EXPECT_EQ(r.spell("PDiag"), R"("")");
  EXPECT_EQ(r.spell("SDiag"), "(absent)");
  EXPECT_EQ(r.spell("PBC"), R"("PBC02U1")");
  EXPECT_EQ(r.spell("HRG"), R"("UZ01Z")");
  EXPECT_EQ(r.spell("Success"), "false");
  EXPECT_EQ(r.episode(0, "Success"), "false");
  EXPECT_EQ(r.episode(1, "Success"), "true");
}

TEST(APCProcessor, EpisodeWithoutCandidateKeepsSuccessInALongerSpell) {
  const Response r = group(apcRequest({episode("1", {"D02"}), episode("2", {"A01"})}));
  EXPECT_EQ(r.episode(0, "HRG"), R"("UZ01Z")");
  EXPECT_EQ(r.episode(0, "Success"), "true");
  EXPECT_EQ(r.spell("HRG"), R"("DA01A")");
  EXPECT_EQ(r.spell("Success"), "true");
  EXPECT_EQ(r.spell("UnbundledHRG"), "(absent)");
}

TEST(APCProcessor, SpellLevelRepeatsOfEpisodeErrorsAreRemoved) {
  // The spell record's diagnosis U01 raises UZ01 again on the spell; only the episode keeps it.
  // The validator's finding stays.
  const Response r =
      group(apcRequest({episode("1", {"U01"}), episode("2", {"D01"}, {}, R"("SEX":"2")")}));
  EXPECT_EQ(r.spell("Errors"),
            R"([{"Field":"SEX","Message":"is inconsistent in spell","Value":"","Index":"",)"
            R"("Section":"episode"}])");
  EXPECT_EQ(r.episode(0, "Errors"),
            R"([{"Field":"Diagnosis","Message":"UZ01 - Invalid Primary Diagnosis","Value":"U01",)"
            R"("Index":"0"}])");
  EXPECT_EQ(r.spell("HRG"), R"("UZ01Z")");
}

TEST(APCProcessor, InconsistentSpellIsUngroupedWhileItsEpisodesGroup) {
  const Response r = group(
      apcRequest({episode("1", {"A01"}), episode("2", {"A01"}, {}, R"("ADMIMETH":"21")")},
                 R"("ExtraSpellItems":["AgeType","AdmiType","AdmiTypeNE"])"));
  EXPECT_EQ(r.spell("Errors"),
            R"([{"Field":"ADMIMETH","Message":"is inconsistent in spell","Value":"","Index":"",)"
            R"("Section":"episode"}])");
  EXPECT_EQ(r.spell("HRG"), R"("UZ01Z")");
  EXPECT_EQ(r.spell("GroupingMethodFlag"), R"("U")");
  EXPECT_EQ(r.spell("Success"), "false");
  EXPECT_EQ(r.spell("BP"), "(absent)");
  EXPECT_EQ(r.episode(0, "HRG"), R"("DA01A")");
  EXPECT_EQ(r.episode(1, "Success"), "true");
  // Classified from the first episode's admission method.
  EXPECT_EQ(r.spell("AgeType"), R"("Adult")");
  EXPECT_EQ(r.spell("AdmiType"), R"("ELE")");
  EXPECT_EQ(r.spell("AdmiTypeNE"), R"("")");
}

TEST(APCProcessor, OneEpisodeSpellWithoutAnIdIsUngrouped) {
  const Response r(apc().process(
      R"({"Group":"APC","Spell":{"Episodes":[)" + episode("1", {"A01"}) + "]}}"));
  EXPECT_EQ(r.spell("Errors"), R"([{"Field":"Id","Message":"is blank","Value":"","Index":""}])");
  EXPECT_EQ(r.spell("Success"), "false");
  EXPECT_EQ(r.spell("HRG"), R"("UZ01Z")");
  EXPECT_EQ(r.episode(0, "Success"), "false");
  EXPECT_EQ(r.episode(0, "Errors"), "(absent)");
  // The episode grouped before the spell check refused the spell: its markers stay.
  EXPECT_EQ(r.spell("BP"), R"(["BPA1"])");
}

TEST(APCProcessor, ZeroEpisodeSpell) {
  EXPECT_EQ(apc().process(R"({"Group":"APC","Spell":{"Id":"S","Episodes":[]}})"),
            R"({"Success":false,"Errors":[)"
            R"({"Field":"","Message":"Spell exceeds 87 episodes","Value":"","Index":"",)"
            R"("Section":"episode"},)"
            R"({"Field":"SPELL","Message":"Zero episode spell","Value":"","Index":"",)"
            R"("Section":"episode"}],)"
            R"("Id":"S","HRG":"UZ01Z","GroupingMethodFlag":"U","PDiag":"","EpiCount":"0",)"
            R"("PBC":"PBC02U1","Episodes":[]})");
}

TEST(APCProcessor, UnpreparedModeUngroupsEveryEpisode) {
  APCProcessor mode;
  Spell spell;
  spell.setValue("Id", "S");
  spell.episodes.resize(1);
  spell.episodes[0].setValue("Id", "1");
  spell.episodes[0].setArray("Diagnosis", {"A01"});
  EXPECT_TRUE(mode.Process(spell));
  EXPECT_FALSE(spell.episodes[0].success);
  EXPECT_EQ(spell.episodes[0].valueOr("HRG"), "UZ01Z");
  EXPECT_TRUE(mode.OutputSpellFields().empty());
}

TEST(APCProcessor, PreparationStopsAtTheFirstMissingBinding) {
  // Without "ABP1" the mode prepares every step before it but fills no field list.
  testing::TableRows rows = apcRows();
  rows.triggers.erase(std::remove_if(rows.triggers.begin(), rows.triggers.end(),
                                     [](const std::string& row) { return row.rfind("ABP1,", 0) == 0; }),
                      rows.triggers.end());
  PreparedProcessor processor(rows);
  const IModeProcessor* mode = processor.processor().findMode("APC");
  ASSERT_NE(mode, nullptr);
  EXPECT_TRUE(mode->OutputSpellFields().empty());
  EXPECT_TRUE(mode->InputEpisodeFields().empty());
  const Response r(processor.process(apcRequest({episode("1", {"A01"})})));
  EXPECT_EQ(r.text(), R"({"Success":true,"Id":"S","Episodes":[{"Id":"1","Success":true}]})");
}

TEST(APCProcessor, FieldListsAfterPreparation) {
  const IModeProcessor* mode = apc().processor().findMode("APC");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->InputEpisodeFields(),
            (FieldList{"PROCODET", "Age", "SEX", "CLASSPAT", "ADMISORC", "ADMIMETH", "DISDEST",
                       "DISMETH", "EpiDur", "MAINSPEF", "NEOCARE", "TRETSPEF", "Diagnosis",
                       "Procedure", "CRITICALCAREDAYS", "REHABILITATIONDAYS", "SPCDAYS"}));
  EXPECT_TRUE(mode->InputSpellFields().empty());
  EXPECT_EQ(mode->OutputSpellFields(),
            (FieldList{"HRG", "GroupingMethodFlag", "DGVP", "PDiag", "SDiag", "EpiCount", "EpiDur",
                       "CRITICALCAREDAYS", "PBC", "UnbundledHRG", "SpellSSC", "BP"}));
  EXPECT_EQ(mode->OutputEpisodeFields(),
            (FieldList{"HRG", "GroupingMethodFlag", "DGVP", "PBC", "EpiDur", "SpellReportFlag",
                       "UnbundledHRG", "SSC"}));
}

}  // namespace
}  // namespace marrowby
