// The outputs of "marrowby group", run as the built program: never half-written (an earlier file
// survives a failed or stopped run), write errors and stop signals reported once with the right
// exit code, standard output for any one output, and messages and summaries that say why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "GroupToolSupport.h"
#include "support/TableFixture.h"

namespace marrowby {
namespace {

namespace fs = std::filesystem;
using testing::folderNames;
using testing::group;
using testing::kDemoData;
using testing::kRequests;
using testing::kTool;
using testing::lines;
using testing::occurrences;
using testing::readFile;
using testing::runTool;
using testing::TempFolder;
using testing::ToolResult;
using testing::writeFile;

const std::string kEmRequest =
    R"({"Group":"EM","Spell":{"Id":"E1","Episodes":[{"Id":"1","Age":"34","AEPatGroup":"10","Invest":["05"],"Treat":["05"]}]}})";
const std::string kEmAnswer = R"({"Success":true,"Id":"E1","Episodes":[{"Id":"1","Success":true,"HRG":"VE04A"}]})";

// Every way a run can fail after its outputs were named leaves the earlier files as they were,
// says why once, prints no closing summary, and leaves no temporary file behind.
TEST(GroupOutput, AFailedRunLeavesTheEarlierFilesIntact) {
  struct Failure {
    std::string name;
    std::vector<std::string> outputs;  // after the input
    std::string message;
  };
  const std::vector<Failure> failures = {
      {"a summary into a missing folder", {"--summary", "nodir/s.json"},
       "cannot write the summary file FOLDER/nodir/s.json: no such file or folder"},
      {"a spells file on a full disk", {"--spells", "/dev/full"},
       "cannot write the spells file /dev/full: no space left on the device"},
      {"a summary that is a folder", {"--summary", "FOLDER"},
       "cannot write the summary file FOLDER: it is a folder"},
  };
  for (const Failure& f : failures) {
    TempFolder folder;
    const std::string dir = folder.path().substr(0, folder.path().size() - 1);
    writeFile(folder.path() + "in.jsonl", kEmRequest + "\n");
    writeFile(folder.path() + "out.jsonl", "earlier\n");
    std::vector<std::string> arguments = {folder.path() + "in.jsonl", "-o", folder.path() + "out.jsonl"};
    for (std::string output : f.outputs) {
      if (output == "FOLDER") output = dir;
      if (output.rfind("nodir", 0) == 0) output = folder.path() + output;
      arguments.push_back(output);
    }
    const ToolResult result = group(arguments);
    std::string message = f.message;
    if (message.find("FOLDER") != std::string::npos) message.replace(message.find("FOLDER"), 6, dir);
    EXPECT_EQ(result.exitCode, 1) << f.name << "\n" << result.err;
    EXPECT_EQ(occurrences(result.err, message), 1u) << f.name << "\n" << result.err;
    EXPECT_EQ(result.err.find("Grouped"), std::string::npos) << f.name << "\n" << result.err;
    EXPECT_EQ(readFile(folder.path() + "out.jsonl"), "earlier\n") << f.name;
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"in.jsonl", "out.jsonl"})) << f.name;
  }
}

// (The suites named ...Threads also run under ThreadSanitizer: a failed write and a stop signal
// reach the reading, grouping and writing threads.)
TEST(GroupOutputThreads, AWriteErrorIsReportedOnceWithItsReason) {
  TempFolder folder;
  std::string input;
  for (int i = 0; i < 20000; ++i) input += kEmRequest + "\n";
  writeFile(folder.path() + "in.jsonl", input);
  const ToolResult full = group({folder.path() + "in.jsonl", "-o", "/dev/full"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, "marrowby: cannot write the output file /dev/full: no space left on the device\n");
  // A reader that goes away: the rest of the answers cannot be written.
  const ToolResult pipe = runTool(
      "/bin/bash", {"-c", "\"$0\" group --data \"$1\" \"$2\" | head -c 10 >/dev/null; exit \"${PIPESTATUS[0]}\"",
                    kTool, kDemoData, folder.path() + "in.jsonl"});
  EXPECT_EQ(pipe.exitCode, 1);
  EXPECT_EQ(pipe.err, "marrowby: cannot write to standard output: the reading end of the pipe was closed\n");
}

// The answers replace an earlier file only when the run ends well, with the mode an ordinary new
// file would have.
TEST(GroupOutput, ASuccessfulRunReplacesTheEarlierFile) {
  TempFolder folder;
  writeFile(folder.path() + "in.jsonl", kEmRequest + "\n");
  writeFile(folder.path() + "out.jsonl", "earlier\n");
  const ToolResult result = group({folder.path() + "in.jsonl", "-o", folder.path() + "out.jsonl",
                                   "--summary", folder.path() + "s.json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(folder.path() + "out.jsonl"), kEmAnswer + "\n");
  const mode_t mask = umask(0);
  umask(mask);
  struct stat info {};
  ASSERT_EQ(stat((folder.path() + "s.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"in.jsonl", "out.jsonl", "s.json"}));
}

// The unbundled and errors files take the run's delimiter whether the answers are JSON lines or
// CSV rows.
TEST(GroupOutput, LongOutputsTakeTheDelimiterWhateverTheAnswers) {
  TempFolder folder;
  const std::string dir = folder.path();
  for (const std::string answers : {"a.jsonl", "a.csv"}) {
    const ToolResult result = group({kRequests + "apc.jsonl", "-o", dir + answers, "--delimiter", ";",
                                     "--unbundled", dir + answers + ".unbundled", "--errors", dir + answers + ".errors"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
  }
  for (const std::string kind : {".unbundled", ".errors"}) {
    const std::string text = readFile(dir + "a.jsonl" + kind);
    EXPECT_EQ(text, readFile(dir + "a.csv" + kind)) << kind;
    EXPECT_GT(lines(text).size(), 2u) << kind;
    EXPECT_EQ(text.find(','), std::string::npos) << text;
  }
}

// "-" is standard output for any one of the outputs, while the others go to files.
TEST(GroupOutput, StandardOutputForAnyOneOutput) {
  TempFolder folder;
  const std::string input = kRequests + "apc.jsonl";
  const ToolResult spells = group({input, "-o", folder.path() + "out.jsonl", "--spells", "-"});
  ASSERT_EQ(spells.exitCode, 0) << spells.err;
  EXPECT_EQ(spells.out.rfind("SpellId,Success,HRG,", 0), 0u) << spells.out;
  EXPECT_EQ(testing::lines(spells.out).size(), testing::lines(readFile(input)).size() + 1);
  const ToolResult summary = group({input, "-o", folder.path() + "out.jsonl", "--summary", "-"});
  ASSERT_EQ(summary.exitCode, 0) << summary.err;
  EXPECT_EQ(summary.out.rfind("{\n    \"input\": ", 0), 0u) << summary.out;
  struct Refusal {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Refusal> refusals = {
      {{input, "--spells", "-"}, "--spells - writes to standard output, where the answers go: name their file with -o FILE"},
      {{input, "-o", folder.path() + "o.jsonl", "--spells", "-", "--summary", "-"},
       "--spells and --summary cannot both be '-'"},
  };
  for (const Refusal& r : refusals) {
    const ToolResult result = group(r.arguments);
    EXPECT_EQ(result.exitCode, 2) << r.message;
    EXPECT_NE(result.err.find(r.message), std::string::npos) << result.err;
  }
}

// The tool started with its standard input on a pipe that the test writes, so that it is still
// reading when a signal comes.
struct RunningTool {
  pid_t pid = -1;
  int input = -1;
  std::string errPath;

  RunningTool(const std::vector<std::string>& arguments, const std::string& folder) {
    errPath = folder + "stderr";
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    std::vector<std::string> argv = {kTool};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid = fork();
    if (pid == 0) {
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int out = open("/dev/null", O_WRONLY);
      dup2(pipeEnds[0], 0);
      dup2(out, 1);
      dup2(err, 2);
      close(pipeEnds[1]);
      unsetenv("MARROWBY_TABLE_KEY");
      signal(SIGHUP, SIG_DFL);  // as a terminal's shell starts it, even when the tests run under nohup
      std::vector<char*> pointers;
      for (std::string& argument : argv) pointers.push_back(argument.data());
      pointers.push_back(nullptr);
      execv(kTool.c_str(), pointers.data());
      _exit(127);
    }
    close(pipeEnds[0]);
    input = pipeEnds[1];
  }
  void write(const std::string& text) const {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(input, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  // Waits until the tool's main thread waits for more input on the pipe (so that it has taken
  // every line written), as far as the system shows it; else a while.
  void waitUntilReading() const {
    const std::string wchan = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/wchan";
    for (int i = 0; i < 500; ++i) {
      if (readFile(wchan).find("pipe_read") != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Sends the signal and returns the exit code (-1 when it did not exit normally).
  int stop(int signal) {
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    close(input);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// ASCII text as UTF-16, little end first, with its byte order mark.
std::string utf16(const std::string& text) {
  std::string out = "\xFF\xFE";
  for (const char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

// SIGINT, SIGTERM and SIGHUP while the input is still coming: the batches read are finished, the
// temporary files removed, the earlier file kept, the count said, and 130, 143 or 129 returned.
// The same when the input is decoded as it is read.
TEST(GroupOutputThreads, AStopSignalLeavesNothingPartial) {
  for (const bool decoded : {false, true})
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    TempFolder folder;
    writeFile(folder.path() + "out.jsonl", "earlier\n");
    RunningTool tool({"group", "--data", kDemoData, "--format", "jsonl", "-", "-o",
                      folder.path() + "out.jsonl", "--summary", folder.path() + "s.json"},
                     folder.path());
    ASSERT_GT(tool.pid, 0);
    std::string requests;
    for (int i = 0; i < 3000; ++i) requests += kEmRequest + "\n";
    // Blank lines (skipped) after the requests fill the pipe: once they are written, the tool has
    // read every request, and it is waiting for more input when the signal comes.
    requests += std::string(256 * 1024, '\n');
    tool.write(decoded ? utf16(requests) : requests);
    tool.waitUntilReading();
    const int exitCode = tool.stop(signal);
    const std::string err = readFile(tool.errPath);
    EXPECT_EQ(exitCode, 128 + signal) << (decoded ? "UTF-16\n" : "") << err;
    const std::string name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
    EXPECT_NE(err.find("marrowby: stopped by " + name + ": 3000 records were grouped before the stop; "
                       "no output file was written\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(readFile(folder.path() + "out.jsonl"), "earlier\n");
    EXPECT_EQ(folderNames(folder.path()), (std::vector<std::string>{"out.jsonl", "stderr"}));
  }
}

// A run killed outright leaves its temporary file, named after its target and its process; the
// next run that writes that target removes it, and says so once. Temporaries of a live process,
// of another target, or without a process in their name are not its to remove.
TEST(GroupOutputThreads, TheTemporaryOfAKilledRunIsRemovedByTheNext) {
  TempFolder folder;
  const std::string dir = folder.path();
  RunningTool killed({"group", "--data", kDemoData, "--format", "jsonl", "-", "-o", dir + "out.jsonl"}, dir);
  ASSERT_GT(killed.pid, 0);
  killed.write(kEmRequest + "\n");
  killed.waitUntilReading();
  EXPECT_EQ(killed.stop(SIGKILL), -1);
  std::vector<std::string> names = folderNames(dir);
  const std::string leftover = ".out.jsonl.partial-" + std::to_string(killed.pid) + "-";
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].substr(0, leftover.size()), leftover) << names[0];
  EXPECT_EQ(names[0].size(), leftover.size() + 6) << names[0];
  const std::string left = names[0];

  const std::vector<std::string> kept = {".out.jsonl.partial-" + std::to_string(getpid()) + "-Ab12Cd",
                                         ".out.jsonl.partial-Ab12Cd",
                                         ".other.jsonl.partial-" + std::to_string(killed.pid) + "-Ab12Cd"};
  for (const std::string& name : kept) writeFile(dir + name, "x");
  writeFile(dir + "in.jsonl", kEmRequest + "\n");
  const ToolResult next = group({dir + "in.jsonl", "-o", dir + "out.jsonl"});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(testing::occurrences(next.err, "marrowby: removed a temporary file left by a run that was killed: " +
                                               dir + left + "\n"),
            1u)
      << next.err;
  names = folderNames(dir);
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {"in.jsonl", "out.jsonl", "stderr"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

// Messages that name the file and the system's reason.
TEST(GroupOutput, MessagesSayWhy) {
  TempFolder folder;
  writeFile(folder.path() + "in.jsonl", kEmRequest + "\n");
  writeFile(folder.path() + "file", "x");
  fs::create_directory(folder.path() + "folder.jsonl");
  const std::string input = folder.path() + "in.jsonl";
  struct Expectation {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Expectation> expectations = {
      {{"group", "--data", folder.path() + "file", input},
       "the data folder " + folder.path() + "file is a file, not a folder"},
      {{"group", "--data", kDemoData, "--key-file", folder.path() + "none.key", input},
       "cannot read the key file " + folder.path() + "none.key: no such file or folder"},
      {{"group", "--data", kDemoData, folder.path() + "folder.jsonl"},
       "cannot read the input file " + folder.path() + "folder.jsonl: it is a folder, not a file"},
      {{"group", "--data", kDemoData, folder.path() + "file/in.jsonl"},
       "cannot read the input file " + folder.path() + "file/in.jsonl: a part of the path is not a folder"},
      {{"group", "--data", kDemoData, input, "-o", folder.path() + "nodir/out.jsonl"},
       "cannot write the output file " + folder.path() + "nodir/out.jsonl: no such file or folder"},
  };
  for (const Expectation& e : expectations) {
    const ToolResult result = runTool(kTool, e.arguments);
    EXPECT_EQ(result.exitCode, 1) << e.message;
    EXPECT_NE(result.err.find(e.message), std::string::npos) << result.err;
  }
}

// The summary names the field of each error, and counts per mode the episodes that grouped
// without an HRG, those that failed without any error and the spells with a failed episode (a
// neonatal spell is grouped whatever its episodes); the spells file says which episodes made a
// spell fail.
TEST(GroupOutput, SummariesAndSpellsSayWhatHappened) {
  TempFolder folder;
  writeFile(folder.path() + "in.jsonl",
            // EM: no Age (an error on its field); I 02 + T 03 pair to nothing (fails without error).
            R"({"Group":"EM","Spell":{"Id":"E1","Episodes":[{"Id":"1","AEPatGroup":"10","Invest":["05"],"Treat":["05"]}]}})" "\n"
            R"({"Group":"EM","Spell":{"Id":"E2","Episodes":[{"Id":"1","Age":"34","AEPatGroup":"10","Invest":["02"],"Treat":["03"]}]}})" "\n"
            // PCC: "60" ranks 0 in PCCHier, so no HRG and no error.
            R"({"Group":"PCC","Spell":{"Id":"P2","Episodes":[{"Id":"1","CCDate":"20200401","DISDATE":"20200420","DISMETH":"1","PCC_CCUF":"04","CCAC":["60"]}]}})" "\n"
            // NCC: activity code 07 fails the day (UZ11); the spell stays grouped.
            R"({"Group":"NCC","Spell":{"Id":"N1","Episodes":[{"Id":"1","PROCODET":"RX1","CCDate":"20200401","DISDATE":"20200415","NCC_CCUF":"13","Age_days":"10","DISMETH":"1","GestLen":"38","PerWt":"3.100","CCAC":["07"]},)"
            R"({"Id":"2","PROCODET":"RX1","CCDate":"20200401","DISDATE":"20200415","NCC_CCUF":"13","Age_days":"10","DISMETH":"1","GestLen":"38","PerWt":"3.100","CCAC":["07"]}]}})" "\n");
  const ToolResult result = group({folder.path() + "in.jsonl", "-o", "/dev/null", "--summary",
                                   folder.path() + "s.json"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("  spells:    4 read, 2 grouped, 2 failed\n"
                            "  episodes:  5 read, 1 grouped, 4 failed\n"
                            "  by mode:  episodes   grouped    failed   grouped without HRG   failed without error"
                            "   spells with a failed episode\n"
                            "    EM            2         0         2                     0                      1"
                            "                              2\n"
                            "    NCC           2         0         2                     0                      0"
                            "                              1\n"
                            "    PCC           1         1         0                     1                      0"
                            "                              0\n"),
            std::string::npos)
      << result.err;
  // Counted the same when the answers are read whole (for the spells file) as when only counted.
  const ToolResult whole = group({folder.path() + "in.jsonl", "-o", "/dev/null", "--summary",
                                  folder.path() + "s2.json", "--spells", "/dev/null"});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  const auto modes = [](const std::string& json) { return json.substr(0, json.find("\"seconds\"")); };
  EXPECT_EQ(modes(readFile(folder.path() + "s2.json")), modes(readFile(folder.path() + "s.json")));
  EXPECT_NE(result.err.find("  errors by field and message:\n"
                            "           2  CCAC: UZ11 - Neonatal Critical Care Error\n"
                            "           1  Age: is blank\n"),
            std::string::npos)
      << result.err;
  const std::string summary = readFile(folder.path() + "s.json");
  EXPECT_NE(summary.find(R"("field": "Age",
            "message": "is blank",
            "count": 1)"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find(R"("groupedWithoutHrg": 1,)"), std::string::npos) << summary;
  EXPECT_NE(summary.find(R"("NCC": {
            "spells": {
                "read": 1,
                "grouped": 1,
                "failed": 0
            },
            "episodes": {
                "read": 2,
                "grouped": 0,
                "failed": 2
            },
            "groupedWithoutHrg": 0,
            "failedWithoutError": 0,
            "spellsWithFailedEpisode": 1
        },)"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find(R"("failedWithoutError": 1,
    "spellsWithFailedEpisode": 3,
    "modes")"),
            std::string::npos)
      << summary;

  // APC: the first episode has an exception to chapter U; the spell, led by the second, fails
  // through the first alone.
  const std::string episode =
      R"("PROCODET":"RX1","Age":"54","SEX":"1","CLASSPAT":"1","ADMISORC":"19","ADMIMETH":"11","DISDEST":"19","DISMETH":"1","EpiDur":"3","MAINSPEF":"300","NEOCARE":"8","TRETSPEF":"300","CRITICALCAREDAYS":"0","REHABILITATIONDAYS":"0","SPCDAYS":"0")";
  writeFile(folder.path() + "apc.jsonl",
            R"({"Group":"APC","Spell":{"Id":"A5","Episodes":[{"Id":"1",)" + episode +
                R"(,"Diagnosis":["R99X"]},{"Id":"2",)" + episode + R"(,"Diagnosis":["K297"]}]}})" "\n");
  const ToolResult spells = group({folder.path() + "apc.jsonl", "-o", "/dev/null", "--spells", "-"});
  ASSERT_EQ(spells.exitCode, 0) << spells.err;
  EXPECT_EQ(testing::lines(spells.out).at(1), "A5,false,UZ01Z,U,,K297,,2,6,0,PBC13A1,,,,episodes failed: 1");
}

// A copied program finds nothing of the build tree it was built in; the default number of
// threads is the CPUs this process may use.
TEST(GroupOutput, DefaultsComeFromTheProgramAndItsProcess) {
  TempFolder folder;
  writeFile(folder.path() + "in.jsonl", kEmRequest + "\n");
  fs::create_directories(folder.path() + "a/b");
  const std::string copy = folder.path() + "a/b/marrowby";
  fs::copy_file(kTool, copy);
  fs::permissions(copy, fs::perms::owner_all);
  const ToolResult alone = runTool(copy, {"group", folder.path() + "in.jsonl"});
  EXPECT_EQ(alone.exitCode, 1);
  EXPECT_NE(alone.err.find("cannot find the plug-in ProcessorMarrowby.so"), std::string::npos) << alone.err;
  fs::copy_file(fs::path(kTool).parent_path().parent_path().parent_path() / "ProcessorMarrowby.so",
                folder.path() + "a/b/ProcessorMarrowby.so");
  const ToolResult noDemo = runTool(copy, {"group", folder.path() + "in.jsonl"});
  EXPECT_EQ(noDemo.exitCode, 1);
  EXPECT_NE(noDemo.err.find("no --data FOLDER given and the demo data is not"), std::string::npos) << noDemo.err;

  if (!fs::exists("/usr/bin/taskset")) GTEST_SKIP() << "no taskset";
  const ToolResult pinned = runTool("/usr/bin/taskset", {"-c", "0", kTool, "group", "--data", kDemoData,
                                                         folder.path() + "in.jsonl"});
  ASSERT_EQ(pinned.exitCode, 0) << pinned.err;
  EXPECT_NE(pinned.err.find(" on 1 thread\n"), std::string::npos) << pinned.err;
}

}  // namespace
}  // namespace marrowby
