// No copy of the table key is left behind once the tables are deciphered: the memory of a process
// that prepared the plug-in with a key file is searched for the key, in this program (the host
// library and the plug-in) and in the marrowby command; and no child process inherits the key.
// Each case runs in a process of its own, since a process prepares the plug-in once.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/plugin/PluginLibrary.h"
#include "support/ProcessMemory.h"
#include "support/TableFixture.h"
#include "support/ToolRunner.h"

extern char** environ;

namespace marrowby::testing {
namespace {

constexpr const char* kTool = MARROWBY_TOOL_PATH;
constexpr const char* kTables[] = {"ValidationLists", "Lists", "RuleDefs", "TriggerAndRulesToHrg", "Combination",
                                   "Code"};

// The demo tables enciphered by the command with the key of keyFile.
void encipherDemoTables(const std::string& keyFile, const std::string& folder) {
  for (const char* table : kTables) {
    const ToolResult run =
        runTool(kTool, {"tables", "encrypt", "--key-file", keyFile,
                        std::string(MARROWBY_SOURCE_DIR) + "/data/demo/" + table + ".csv",
                        folder + table + ".csv.enc"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
}

// Runs body in a child process and returns what it wrote to the pipe it is given ("" when all
// went well), so that nothing of one case stays in the memory of the next.
template <typename Body>
std::string inChildProcess(Body body) {
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipe[0]);
    const std::string report = body();
    if (!report.empty() && write(pipe[1], report.data(), report.size()) < 0) _exit(2);
    _exit(0);
  }
  close(pipe[1]);
  std::string report;
  char chunk[4096];
  ssize_t got = 0;
  while ((got = read(pipe[0], chunk, sizeof chunk)) > 0) report.append(chunk, static_cast<std::size_t>(got));
  close(pipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += "\nthe case's process ended abnormally";
  return report;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Keys of 14 bytes fit inside a string object; longer ones go to the heap.
class TableKeyCopies : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TableKeyCopies, TheHostAndThePlugInLeaveNoneAndNoChildInheritsIt) {
  const std::string report = inChildProcess([length = GetParam()]() -> std::string {
    unsetenv("MARROWBY_TABLE_KEY");
    const MaskedSecret key = MaskedSecret::randomLetters(length);
    TempFolder folder;
    const std::string keyFile = folder.path() + "key";
    key.writeFile(keyFile);
    encipherDemoTables(keyFile, folder.path());
    if (::testing::Test::HasFailure()) return "the tables could not be enciphered";

    std::string error;
    std::optional<host::PluginLibrary> library = host::PluginLibrary::open(MARROWBY_PLUGIN_PATH, error);
    if (!library) return error;
    // Another thread starts children while the plug-in prepares; each says whether it has a key
    // variable.
    std::atomic<bool> preparing{true};
    std::atomic<int> children{0};
    std::atomic<int> childrenWithTheVariable{0};
    std::thread spawner([&] {
      while (preparing) {
        const pid_t child = fork();
        if (child == 0) _exit(std::getenv("MARROWBY_TABLE_KEY") != nullptr ? 1 : 0);
        int status = 0;
        waitpid(child, &status, 0);
        ++children;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++childrenWithTheVariable;
      }
    });
    while (children == 0) std::this_thread::yield();
    const host::TablePreparation preparation = host::prepareTables(*library, folder.path(), keyFile, false);
    preparing = false;
    spawner.join();
    if (preparation.outcome != host::TablePreparation::Outcome::Ready) return "not ready: " + preparation.message;
    std::string problems;
    if (childrenWithTheVariable > 0) {
      problems = std::to_string(childrenWithTheVariable) + " of " + std::to_string(children) +
                 " children had MARROWBY_TABLE_KEY\n";
    }
    const std::vector<std::string> places = placesHolding(0, key);
    if (!places.empty()) problems += "the key stays in:\n" + joined(places);
    if (!problems.empty()) return problems;
    // The search finds a copy when there is one.
    std::vector<unsigned char> copy = key.clearCopy();
    const bool found = !placesHolding(0, key).empty();
    explicit_bzero(copy.data(), copy.size());
    return found ? "" : "a copy of the key was not found";
  });
  EXPECT_EQ(report, "");
}

// The command, after its preparation with a key file: it waits for its input, with its outputs
// created, when its memory is searched.
TEST(TableKeyCopies, TheCommandLeavesNone) {
  const MaskedSecret key = MaskedSecret::randomLetters(14);
  TempFolder folder;
  TempFolder outputs;
  const std::string keyFile = folder.path() + "key";
  key.writeFile(keyFile);
  encipherDemoTables(keyFile, folder.path());
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  std::vector<std::string> arguments = {kTool, "group", "--data", folder.path(), "--key-file", keyFile,
                                        "--output", outputs.path() + "answers.json", "--format", "jsonl", "-"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::string(*variable).rfind("MARROWBY_TABLE_KEY=", 0) != 0) environment.push_back(*variable);
  }
  environment.push_back(nullptr);
  pid_t tool = 0;
  ASSERT_EQ(posix_spawn(&tool, kTool, &actions, nullptr, argv.data(), environment.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  // The outputs are created once the plug-in is prepared, before the input is read.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  bool ended = false;
  while (std::filesystem::is_empty(outputs.path()) && std::chrono::steady_clock::now() < deadline) {
    if (waitpid(tool, &status, WNOHANG) == tool) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (ended || std::filesystem::is_empty(outputs.path())) {
    close(input[1]);
    if (!ended) waitpid(tool, &status, 0);
    FAIL() << "the command made no output (status " << status << ")";
  }
  const std::vector<std::string> places = placesHolding(tool, key);
  close(input[1]);
  waitpid(tool, &status, 0);
  EXPECT_EQ(joined(places), "");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

INSTANTIATE_TEST_SUITE_P(KeyLengths, TableKeyCopies, ::testing::Values(14, 40));

}  // namespace
}  // namespace marrowby::testing
