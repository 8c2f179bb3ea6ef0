// The install tree, installed into a throwaway prefix and moved: the installed marrowby finds the
// plug-in and the demo tables relative to itself, not in the build tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TableFixture.h"
#include "support/ToolRunner.h"

namespace marrowby {
namespace {

using testing::runTool;
using testing::TempFolder;
using testing::ToolResult;

TEST(InstallTree, InstalledToolFindsItsPluginAndDemoData) {
  TempFolder work;
  const std::string prefix = work.path() + "installed";
  const ToolResult install = runTool(MARROWBY_CMAKE_COMMAND,
                                     {"--install", MARROWBY_BINARY_DIR, "--prefix", prefix});
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;

  // Moved after installing, so that nothing can rely on the prefix it was installed to.
  const std::string moved = work.path() + "moved/";
  std::filesystem::rename(prefix, moved);
  for (const char* file : {"bin/marrowby", "lib/marrowby/ProcessorMarrowby.so",
                           "include/marrowby/plugin.h", "share/marrowby/demo/Code.csv.enc",
                           "share/marrowby/demo/SHA256SUMS", "share/marrowby/demo/requests/apc.jsonl"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(moved + file)) << file;
  }

  const std::string tool = moved + "bin/marrowby";
  const ToolResult info = runTool(tool, {"info"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find(moved + "lib/marrowby/ProcessorMarrowby.so"), std::string::npos)
      << info.out;

  const ToolResult grouped =
      runTool(tool, {"group", moved + "share/marrowby/demo/requests/nrd.jsonl"});
  ASSERT_EQ(grouped.exitCode, 0) << grouped.err;
  EXPECT_NE(grouped.err.find("using the demo reference data in " + moved + "share/marrowby/demo/"),
            std::string::npos)
      << grouped.err;
  EXPECT_NE(grouped.out.find("\"Success\":"), std::string::npos);
}

}  // namespace
}  // namespace marrowby
