#include "support/DemoData.h"

#include <fstream>

namespace marrowby::testing {
namespace {

const std::string kDemo = std::string(MARROWBY_SOURCE_DIR) + "/data/demo/";

std::vector<std::string> lines(const std::string& path, bool dropHeader) {
  std::ifstream in(path);
  std::vector<std::string> result;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (dropHeader) {
      dropHeader = false;
      continue;
    }
    result.push_back(line);
  }
  return result;
}

}  // namespace

TableRows demoTableRows() {
  TableRows rows;
  rows.validationLists = lines(kDemo + "ValidationLists.csv", false);
  rows.lists = lines(kDemo + "Lists.csv", false);
  rows.rules = lines(kDemo + "RuleDefs.csv", false);
  rows.triggers = lines(kDemo + "TriggerAndRulesToHrg.csv", true);
  rows.combinations = lines(kDemo + "Combination.csv", true);
  rows.codes = lines(kDemo + "Code.csv", false);
  return rows;
}

std::vector<std::string> demoRequests(const std::string& mode) {
  return lines(kDemo + "requests/" + mode + ".jsonl", false);
}

std::vector<std::string> allDemoRequests() {
  std::vector<std::string> all;
  for (const char* mode : {"apc", "acc", "ncc", "pcc", "nac", "em", "nrd"}) {
    for (std::string& request : demoRequests(mode)) all.push_back(std::move(request));
  }
  return all;
}

}  // namespace marrowby::testing
