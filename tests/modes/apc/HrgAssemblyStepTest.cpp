#include "modes/apc/HrgAssemblyStep.h"

#include <gtest/gtest.h>

#include "support/StepTables.h"

namespace marrowby {
namespace {

TEST(HrgAssemblyStepTest, FirstNonEmptyCandidateWinsUnlessOneBeginsWithU) {
  struct Case {
    const char* name;
    ValueMap given;
    bool withError;
    const char* hrg;
    const char* flag;
  };
  const Case cases[] = {
      {"all five",
       {{"TraumaHRG", "TR01A"}, {"BurnHRG", "BU01A"}, {"ProcHRG", "PR01A"},
        {"ExceptHRG", "EX01A"}, {"DiagHRG", "DI01A"}},
       false, "TR01A", "M"},
      {"burn first", {{"BurnHRG", "BU01A"}, {"ProcHRG", "PR01A"}, {"DiagHRG", "DI01A"}}, false,
       "BU01A", "B"},
      {"procedure before diagnosis", {{"ProcHRG", "PR01A"}, {"DiagHRG", "DI01A"}}, false, "PR01A",
       "P"},
      {"exception", {{"ExceptHRG", "EX01A"}, {"DiagHRG", "DI01A"}}, false, "EX01A", "G"},
      {"diagnosis", {{"DiagHRG", "DI01A"}}, false, "DI01A", "D"},
      {"empty candidates pass", {{"TraumaHRG", ""}, {"ProcHRG", ""}, {"DiagHRG", "DI01A"}}, false,
       "DI01A", "D"},
      {"none", {}, false, "UZ01Z", "U"},
      {"a later U candidate refuses all", {{"ProcHRG", "PR01A"}, {"DiagHRG", "UZ01Z"}}, false,
       "UZ01Z", "U"},
      {"a U exception refuses all", {{"TraumaHRG", "TR01A"}, {"ExceptHRG", "U"}}, false, "UZ01Z",
       "U"},
      {"errors refuse all", {{"ProcHRG", "PR01A"}}, true, "UZ01Z", "U"},
      {"an earlier HRG stays when nothing is assigned", {{"HRG", "XX01A"}, {"ProcHRG", "UZ01Z"}},
       false, "XX01A", nullptr},
      {"an earlier HRG stays with errors", {{"HRG", "XX01A"}, {"GroupingMethodFlag", "D"}}, true,
       "XX01A", "D"},
      {"an empty earlier HRG counts as none", {{"HRG", ""}}, false, "UZ01Z", "U"},
      {"a candidate replaces an earlier HRG", {{"HRG", "XX01A"}, {"BurnHRG", "BU01A"}}, false,
       "BU01A", "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Episode record;
    record.values = c.given;
    if (c.withError) record.addError(GroupingError("EPISODE", "some error"));
    EXPECT_TRUE(HrgAssemblyStep().run(record));
    EXPECT_EQ(record.values["HRG"], c.hrg);
    if (c.flag == nullptr) {
      EXPECT_FALSE(record.hasValue("GroupingMethodFlag"));
    } else {
      EXPECT_EQ(record.values["GroupingMethodFlag"], c.flag);
    }
  }
}

}  // namespace
}  // namespace marrowby
