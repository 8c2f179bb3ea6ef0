#pragma once
// Runs a built command-line program as a child process, with standard input from /dev/null, and
// collects its exit code and output. The arguments go to the program as they are (no shell).

#include <map>
#include <string>
#include <vector>

namespace marrowby::testing {

struct ToolResult {
  int exitCode = -1;  // -1 when the program could not run or did not exit normally
  std::string out;
  std::string err;
};

// environment: variables to set (a value of "" sets it empty); removed: variables to unset.
ToolResult runTool(const std::string& program, const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& environment = {},
                   const std::vector<std::string>& removed = {"MARROWBY_TABLE_KEY"});

}  // namespace marrowby::testing
