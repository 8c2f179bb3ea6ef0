// "marrowby schema --describe": the field guide is current in docs/fields.md, describes every
// field the plug-in's schema lists, and narrows to one mode.
#include <gtest/gtest.h>

#include <string>

#include "support/ToolFiles.h"
#include "support/ToolRunner.h"

namespace marrowby {
namespace {

using testing::holds;
using testing::readText;
using testing::runTool;
using testing::ToolResult;

const std::string kTool = MARROWBY_TOOL_PATH;
const std::string kDemoData = std::string(MARROWBY_BINARY_DIR) + "/data/demo/";
const std::string kGuide = std::string(MARROWBY_SOURCE_DIR) + "/docs/fields.md";

TEST(FieldGuide, DocsFieldsIsTheGuideOfTheBuiltPlugin) {
  const ToolResult result = runTool(kTool, {"schema", "--data", kDemoData, "--describe"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readText(kGuide), result.out)
      << "docs/fields.md is out of date: run 'marrowby schema --describe > docs/fields.md'";
  // Every field of every mode has a meaning, and the codes of the system are explained.
  EXPECT_FALSE(holds(result.out, "(no description)"));
  for (const char* part : {"| \"M\" | a trauma HRG", "| \"U\" | not grouped", "## Critical care flag",
                           "`SpellReportFlag`", "\"VC04Z*12\"", "## HRG UZ01Z",
                           "| `PerWt` | text | `required` \"true\"; `default` \"3.000\"; `persistOnCopy` \"true\" |",
                           "| `Age` | text | `required` \"true\" | The patient's age"}) {
    EXPECT_TRUE(holds(result.out, part)) << part;
  }
}

TEST(FieldGuide, OneModeAndItsUsageErrors) {
  const ToolResult em = runTool(kTool, {"schema", "--data", kDemoData, "--describe", "--mode", "EM"});
  ASSERT_EQ(em.exitCode, 0) << em.err;
  EXPECT_TRUE(holds(em.out, "## EM: Emergency Medicine (EM)"));
  EXPECT_TRUE(holds(em.out, "## Grouping method flags"));
  EXPECT_FALSE(holds(em.out, "## APC:"));
  EXPECT_FALSE(holds(em.out, "## NRD:"));

  const ToolResult both = runTool(kTool, {"schema", "--data", kDemoData, "--describe", "--json"});
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_TRUE(holds(both.err, "--json and --describe exclude each other")) << both.err;
  const ToolResult unknown = runTool(kTool, {"schema", "--data", kDemoData, "--describe", "--mode", "XYZ"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_TRUE(holds(unknown.err, "unknown mode 'XYZ'")) << unknown.err;
}

}  // namespace
}  // namespace marrowby
