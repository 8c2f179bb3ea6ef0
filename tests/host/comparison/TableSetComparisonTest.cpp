// One input grouped under two table sets in one pass counts what the answers of each set, taken
// request by request, say; on many threads as on one.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/comparison/GroupedRecords.h"
#include "host/comparison/TableSetComparison.h"
#include "host/plugin/PluginInstance.h"
#include "support/DemoData.h"
#include "support/TableFixture.h"

namespace marrowby::testing {
namespace {

using namespace host;

// The demo tables with every trigger row's HRG ending in Q.
TableRows renamedHrgRows() {
  TableRows rows = demoTableRows();
  for (std::string& row : rows.triggers) {
    std::size_t start = 0;
    for (int field = 0; field < 4; ++field) start = row.find(',', start) + 1;
    const std::size_t end = row.find(',', start);
    if (end > start) row[end - 1] = 'Q';
  }
  return rows;
}

std::unique_ptr<PluginInstance> ready(const std::string& folder) {
  InstanceSettings settings;
  settings.plugin = MARROWBY_PLUGIN_PATH;
  settings.folder = folder;
  auto opened = PluginInstance::open(settings);
  EXPECT_TRUE(opened.ok() && (*opened)->ready());
  return opened.ok() ? std::move(*opened) : nullptr;
}

std::vector<GroupedRecord> recordsOf(const PluginInstance& instance, const std::vector<std::string>& requests) {
  GroupedRecordParser parser("answers", "");
  std::vector<GroupedRecord> records;
  std::vector<char> buffer;
  for (const std::string& request : requests) {
    const std::size_t length = instance.library().process(request.c_str(), buffer);
    EXPECT_TRUE(parser.fromAnswer(buffer.data(), length, 1, records)) << parser.error();
  }
  return records;
}

TEST(TableSetComparisonThreads, CountsWhatTheAnswersOfEachSetSay) {
  TableFolder demo{demoTableRows()};
  TableFolder renamed{renamedHrgRows()};
  std::unique_ptr<PluginInstance> old = ready(demo.path()), now = ready(renamed.path());
  ASSERT_TRUE(old && now);
  // The demo requests many times over, so that every worker gets batches.
  std::vector<std::string> requests;
  for (int copy = 0; copy < 40; ++copy) {
    for (const std::string& request : allDemoRequests()) requests.push_back(request);
  }
  const std::vector<GroupedRecord> before = recordsOf(*old, requests), after = recordsOf(*now, requests);
  ASSERT_EQ(before.size(), after.size());
  std::uint64_t hrgChanged = 0, unchanged = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    hrgChanged += before[i].hrg != after[i].hrg;
    unchanged += before[i].hrg == after[i].hrg && before[i].success == after[i].success &&
                 before[i].errors == after[i].errors && before[i].fields == after[i].fields;
  }
  ASSERT_GT(hrgChanged, 0u);
  TempFolder folder;
  const std::string input = folder.path() + "input.jsonl";
  {
    std::ofstream out(input);
    for (const std::string& request : requests) out << request << "\n";
  }
  for (const unsigned jobs : {1u, 6u}) {
    SCOPED_TRACE(jobs);
    std::FILE* file = std::fopen(input.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    TableSetComparisonOptions options;
    options.grouping.inputName = input;
    options.grouping.jobs = jobs;
    TableSetComparison comparison(old->library(), now->library(), old->schema(), file, options);
    ASSERT_TRUE(comparison.prepare().ok());
    RunComparison counts;
    const TableSetComparisonOutcome outcome = comparison.run(counts, nullptr);
    std::fclose(file);
    EXPECT_EQ(outcome.ending, TableSetComparisonOutcome::Ending::Compared) << outcome.problem;
    EXPECT_FALSE(outcome.orderBroke);
    const ComparisonCounts total = counts.total();
    EXPECT_EQ(total.inBoth, before.size());
    EXPECT_EQ(total.hrgChanged, hrgChanged);
    EXPECT_EQ(total.unchanged, unchanged);
    EXPECT_EQ(total.onlyOld + total.onlyNew, 0u);
  }
  std::remove(input.c_str());
}

}  // namespace
}  // namespace marrowby::testing
