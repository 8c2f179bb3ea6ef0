#pragma once
// Helpers of the tests that run the built marrowby command on the demo reference data.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/ToolRunner.h"

namespace marrowby::testing {

inline const std::string kTool = MARROWBY_TOOL_PATH;
inline const std::string kDemoData = std::string(MARROWBY_BINARY_DIR) + "/data/demo/";
inline const std::string kRequests = std::string(MARROWBY_SOURCE_DIR) + "/data/demo/requests/";

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// "marrowby group --data <demo tables> arguments..."
inline ToolResult group(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"group", "--data", kDemoData};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runTool(kTool, all);
}

// The names in folder, for checking that no temporary file is left behind.
inline std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace marrowby::testing
