// "marrowby schema --describe": the field guide is current in docs/fields.md, describes every
// field the plug-in's schema lists, and narrows to one mode.
#include <gtest/gtest.h>

#include <string>

#include "GroupToolSupport.h"
#include "support/ToolRunner.h"

namespace marrowby {
namespace {

using namespace testing;


const std::string kGuide = std::string(MARROWBY_SOURCE_DIR) + "/docs/fields.md";

TEST(FieldGuide, DocsFieldsIsTheGuideOfTheBuiltPlugin) {
  const ToolResult result = runTool(kTool, {"schema", "--data", kDemoData, "--describe"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(kGuide), result.out)
      << "docs/fields.md is out of date: run 'marrowby schema --describe > docs/fields.md'";
  // Every field of every mode has a meaning, and the codes of the system are explained.
  EXPECT_FALSE((occurrences(result.out, "(no description)") > 0));
  for (const char* part : {"| \"M\" | a trauma HRG", "| \"U\" | not grouped", "## Critical care flag",
                           "`SpellReportFlag`", "\"VC04Z*12\"", "## HRG UZ01Z",
                           "| `PerWt` | text | `required` \"true\"; `default` \"3.000\"; `persistOnCopy` \"true\" |",
                           "| `Age` | text | `required` \"true\" | The patient's age"}) {
    EXPECT_TRUE((occurrences(result.out, part) > 0)) << part;
  }
}

TEST(FieldGuide, OneModeAndItsUsageErrors) {
  const ToolResult em = runTool(kTool, {"schema", "--data", kDemoData, "--describe", "--mode", "em"});
  ASSERT_EQ(em.exitCode, 0) << em.err;
  EXPECT_TRUE((occurrences(em.out, "## EM: Emergency Medicine (EM)") > 0));
  EXPECT_TRUE((occurrences(em.out, "## Grouping method flags") > 0));
  EXPECT_FALSE((occurrences(em.out, "## APC:") > 0));
  EXPECT_FALSE((occurrences(em.out, "## NRD:") > 0));

  const ToolResult both = runTool(kTool, {"schema", "--data", kDemoData, "--describe", "--json"});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_TRUE((occurrences(both.err, "--json and --describe exclude each other") > 0)) << both.err;
  const ToolResult unknown = runTool(kTool, {"schema", "--data", kDemoData, "--describe", "--mode", "XYZ"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_TRUE((occurrences(unknown.err, "unknown mode 'XYZ'") > 0)) << unknown.err;
}

}  // namespace
}  // namespace marrowby
