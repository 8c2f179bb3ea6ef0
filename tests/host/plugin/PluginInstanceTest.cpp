// Private plug-in instances: two table sets loaded side by side answer each as it does alone,
// also from several threads at once; the registry shares an instance between holders of the same
// tables, tries a failed preparation afresh, and unloads what nobody holds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/plugin/PluginInstance.h"
#include "support/DemoData.h"
#include "support/TableFixture.h"

namespace marrowby::testing {
namespace {

using host::InstanceSettings;
using host::PluginInstance;
using host::PluginInstances;

constexpr const char* kKey = "K_7394lantmore";

// The demo tables with every trigger row's HRG ending in Q: most answers differ.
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

InstanceSettings settingsFor(const std::string& folder) {
  InstanceSettings settings;
  settings.plugin = MARROWBY_PLUGIN_PATH;
  settings.folder = folder;
  return settings;
}

std::vector<std::string> answersOf(const PluginInstance& instance, const std::vector<std::string>& requests) {
  std::vector<std::string> answers;
  std::vector<char> buffer;
  for (const std::string& request : requests) {
    const std::size_t length = instance.library().process(request.c_str(), buffer);
    answers.emplace_back(buffer.data(), length);
  }
  return answers;
}

std::unique_ptr<PluginInstance> openReady(const std::string& folder) {
  auto opened = PluginInstance::open(settingsFor(folder));
  EXPECT_TRUE(opened.ok()) << opened.status().message();
  if (!opened.ok()) return nullptr;
  EXPECT_TRUE((*opened)->ready()) << (*opened)->preparation().message;
  return std::move(*opened);
}

class TwoTableSets : public ::testing::Test {
 protected:
  TableFolder demo{demoTableRows()};
  TableFolder renamed{renamedHrgRows()};
  std::vector<std::string> requests = allDemoRequests();
  // Each set's answers from an instance loaded on its own, unloaded before the next.
  std::vector<std::string> alone(const std::string& folder) {
    std::unique_ptr<PluginInstance> instance = openReady(folder);
    return instance ? answersOf(*instance, requests) : std::vector<std::string>();
  }
};

TEST_F(TwoTableSets, AnswerSideBySideAsEachDoesAlone) {
  const std::vector<std::string> demoAlone = alone(demo.path());
  const std::vector<std::string> renamedAlone = alone(renamed.path());
  ASSERT_EQ(demoAlone.size(), requests.size());
  ASSERT_NE(demoAlone, renamedAlone);
  std::unique_ptr<PluginInstance> a = openReady(demo.path());
  std::unique_ptr<PluginInstance> b = openReady(renamed.path());
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->library().handle(), b->library().handle());
  EXPECT_EQ(answersOf(*b, requests), renamedAlone);
  EXPECT_EQ(answersOf(*a, requests), demoAlone);
}

using TwoTableSetsThreads = TwoTableSets;

TEST_F(TwoTableSetsThreads, GroupWithBothAtOnce) {
  const std::vector<std::string> demoAlone = alone(demo.path());
  const std::vector<std::string> renamedAlone = alone(renamed.path());
  std::unique_ptr<PluginInstance> a = openReady(demo.path());
  std::unique_ptr<PluginInstance> b = openReady(renamed.path());
  ASSERT_TRUE(a && b);
  std::vector<std::thread> threads;
  std::vector<int> mismatches(6, 0);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      std::vector<char> buffer;
      for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < requests.size(); ++i) {
          // Each thread takes the two sets in turn, starting where the thread number says.
          const bool first = (i + static_cast<std::size_t>(t)) % 2 == 0;
          const PluginInstance& instance = first ? *a : *b;
          const std::size_t length = instance.library().process(requests[i].c_str(), buffer);
          const std::string& expected = first ? demoAlone[i] : renamedAlone[i];
          if (std::string(buffer.data(), length) != expected) ++mismatches[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(6, 0));
}

TEST(PluginInstanceRegistry, SharesOneInstancePerTablesAndUnloadsWhatNobodyHolds) {
  TableFolder demo{demoTableRows()};
  TempFolder other;
  const std::string link = other.path() + "tables";
  ASSERT_EQ(symlink(demo.path().c_str(), link.c_str()), 0);
  PluginInstances instances;
  auto first = instances.acquire(settingsFor(demo.path()));
  ASSERT_TRUE(first.ok()) << first.status().message();
  // The same folder by another path (a link, no trailing '/') is the same tables.
  auto second = instances.acquire(settingsFor(link));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first->get(), second->get());
  EXPECT_EQ(instances.held(), 1u);
  // Another key file is another instance, even over the same folder.
  const std::string keyFile = other.path() + "key";
  std::ofstream(keyFile) << kKey << "\n";
  InstanceSettings keyed = settingsFor(demo.path());
  keyed.keyFile = keyFile;
  auto third = instances.acquire(keyed);
  ASSERT_TRUE(third.ok()) << third.status().message();
  EXPECT_NE(third->get(), first->get());
  EXPECT_EQ(instances.held(), 2u);
  *first = nullptr;
  EXPECT_EQ(instances.held(), 2u);  // the second holder keeps it
  *second = nullptr;
  *third = nullptr;
  EXPECT_EQ(instances.held(), 0u);
  std::remove(link.c_str());
  std::remove(keyFile.c_str());
}

TEST(PluginInstanceRegistry, TablesWrittenAgainAreNotServedByTheInstanceOfTheOldOnes) {
  TableFolder demo{demoTableRows()};
  TableFolder renamed{renamedHrgRows()};
  const std::vector<std::string> requests = allDemoRequests();
  PluginInstances instances;
  auto old = instances.acquire(settingsFor(demo.path()));
  ASSERT_TRUE(old.ok()) << old.status().message();
  // One table replaced by another release's while the old instance is still held.
  const std::string table = "TriggerAndRulesToHrg.csv.enc";
  std::filesystem::copy_file(renamed.path() + table, demo.path() + table,
                             std::filesystem::copy_options::overwrite_existing);
  auto now = instances.acquire(settingsFor(demo.path()));
  ASSERT_TRUE(now.ok()) << now.status().message();
  EXPECT_NE(old->get(), now->get());
  std::unique_ptr<PluginInstance> alone = openReady(renamed.path());
  ASSERT_TRUE(alone);
  EXPECT_EQ(answersOf(**now, requests), answersOf(*alone, requests));
  EXPECT_NE(answersOf(**old, requests), answersOf(**now, requests));
  // Unchanged since, the tables are shared again.
  auto again = instances.acquire(settingsFor(demo.path()));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->get(), now->get());
}

TEST(PluginInstanceRegistry, TriesAFailedPreparationAgainOnAFreshInstance) {
  TableFolder demo{demoTableRows()};
  TempFolder keys;
  const std::string keyFile = keys.path() + "key";
  std::ofstream(keyFile) << "not the key\n";
  PluginInstances instances;
  InstanceSettings settings = settingsFor(demo.path());
  settings.keyFile = keyFile;
  host::TablePreparation preparation;
  auto wrong = instances.acquire(settings, &preparation);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(preparation.outcome, host::TablePreparation::Outcome::TableLoadError);
  EXPECT_NE(wrong.status().message().find("the table key may be wrong"), std::string::npos)
      << wrong.status().message();
  EXPECT_EQ(instances.held(), 0u);
  std::ofstream(keyFile) << kKey << "\n";
  auto right = instances.acquire(settings, &preparation);
  ASSERT_TRUE(right.ok()) << right.status().message();
  EXPECT_EQ(preparation.outcome, host::TablePreparation::Outcome::Ready);
  std::vector<char> buffer;
  const std::string request = demoRequests("em").front();
  EXPECT_NE(std::string(buffer.data(), (*right)->library().process(request.c_str(), buffer)).find("\"HRG\""),
            std::string::npos);
  std::remove(keyFile.c_str());
}

TEST(PluginInstanceRegistry, LeavesNoCopyBehindInTheTemporaryFolder) {
  TableFolder demo{demoTableRows()};
  TempFolder temporary;
  const char* previous = std::getenv("TMPDIR");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("TMPDIR", temporary.path().c_str(), 1);
  {
    std::unique_ptr<PluginInstance> instance = openReady(demo.path());
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
    ASSERT_TRUE(instance);
    std::vector<char> buffer;
    EXPECT_GT(instance->library().process(demoRequests("em").front().c_str(), buffer), 0u);
  }
  // A folder the copy cannot be made in is named.
  setenv("TMPDIR", (temporary.path() + "missing").c_str(), 1);
  auto failed = PluginInstance::open(settingsFor(demo.path()));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.status().message().rfind("cannot make a temporary folder for a copy of the plug-in (" +
                                                temporary.path() + "missing/marrowby-plugin-",
                                            0),
            0u)
      << failed.status().message();
  if (previous != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST(PluginInstanceRegistry, NamesAPluginThatCannotBeLoaded) {
  TableFolder demo{demoTableRows()};
  TempFolder folder;
  InstanceSettings settings = settingsFor(demo.path());
  settings.plugin = folder.path() + "ProcessorMarrowby.so";
  PluginInstances instances;
  auto missing = instances.acquire(settings);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().message(), "the plug-in " + settings.plugin + " does not exist");
  std::ofstream(settings.plugin) << "not a module";
  auto junk = instances.acquire(settings);
  ASSERT_FALSE(junk.ok());
  EXPECT_EQ(junk.status().message().rfind("cannot load the plug-in: " + settings.plugin, 0), 0u)
      << junk.status().message();
  std::remove(settings.plugin.c_str());
}

}  // namespace
}  // namespace marrowby::testing
