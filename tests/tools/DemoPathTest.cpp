// The demo path needs only what the plug-in and the marrowby command need: scripts/setup names the
// test-only packages apart, and the build configures without GoogleTest and Google Benchmark when
// tests and benchmarks are off.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/TableFixture.h"
#include "support/ToolRunner.h"

namespace marrowby {
namespace {

using testing::runTool;
using testing::TempFolder;
using testing::ToolResult;

const std::string kSource = MARROWBY_SOURCE_DIR;

TEST(DemoPath, SetupKeepsTheTestPackagesApart) {
  const ToolResult build = runTool(kSource + "/scripts/setup", {"--list"});
  const ToolResult all = runTool(kSource + "/scripts/setup", {"--list", "--test"});
  ASSERT_EQ(build.exitCode, 0) << build.err;
  ASSERT_EQ(all.exitCode, 0) << all.err;
  for (const char* testOnly : {"libgtest-dev", "libbenchmark-dev", "clang", "libclang-rt"}) {
    EXPECT_EQ(build.out.find(testOnly), std::string::npos) << testOnly << " in " << build.out;
    EXPECT_NE(all.out.find(testOnly), std::string::npos) << testOnly << " not in " << all.out;
  }
  EXPECT_NE(build.out.find("rapidjson-dev"), std::string::npos) << build.out;
  // No name tied to one Debian release ("libclang-rt-14-dev") where a versionless one exists.
  EXPECT_FALSE(std::regex_search(all.out, std::regex("-[0-9]+-dev"))) << all.out;
}

TEST(DemoPath, ConfiguresWithoutTheTestLibraries) {
  TempFolder folder;
  const ToolResult configure = runTool(
      MARROWBY_CMAKE_COMMAND,
      {"-S", kSource, "-B", folder.path() + "build", "-DMARROWBY_TESTS=OFF", "-DMARROWBY_BENCH=OFF",
       "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
       "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"});
  EXPECT_EQ(configure.exitCode, 0) << configure.out << configure.err;
}

}  // namespace
}  // namespace marrowby
