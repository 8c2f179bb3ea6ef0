// The marrowby command: "marrowby SUBCOMMAND [ARGUMENTS...]". Each subcommand lives in its own file
// and has one line in the table below.
#include <algorithm>
#include <exception>
#include <iostream>
#include <string>

#include "CommandLine.h"
#include "NonDumpable.h"

namespace marrowby::cli {


int runTables(const Arguments& arguments);
int runGroup(const Arguments& arguments);
int runExplain(const Arguments& arguments);
int runSchema(const Arguments& arguments);
int runInfo(const Arguments& arguments);
int runCompare(const Arguments& arguments);
int runVersion(const Arguments& arguments);
int runServe(const Arguments& arguments);

namespace {

struct Subcommand {
  const char* name;
  const char* summary;
  int (*run)(const Arguments& arguments);
};

const Subcommand kSubcommands[] = {
    {"tables", "encipher, decipher and check the reference tables", &runTables},
    {"group", "group a file of activity (JSON lines or CSV) with the plug-in", &runGroup},
    {"explain", "show why each record of a file grouped as it did, step by step", &runExplain},
    {"schema", "print the fields each mode takes and gives, with their attributes", &runSchema},
    {"info", "print the plug-in's name, description and versions", &runInfo},
    {"compare", "compare two outputs of group: what changed, HRG moves", &runCompare},
    {"serve", "answer grouping requests over HTTP, with a workbench page", &runServe},
};

void printHelp(std::ostream& out) {
  out << "Usage: marrowby SUBCOMMAND [ARGUMENTS...]\n"
         "\n"
         "The command line of the Marrowby casemix classification plug-in.\n"
         "\n"
         "Subcommands:\n";
  for (const Subcommand& subcommand : kSubcommands) {
    std::string name = subcommand.name;
    name.resize(std::max<std::size_t>(name.size() + 2, 10), ' ');
    out << "  " << name << subcommand.summary << '\n';
  }
  out << "\n"
         "Run 'marrowby SUBCOMMAND --help' for the arguments of one subcommand, and\n"
         "'marrowby --version' for the versions of this program and of the plug-in.\n";
}

}  // namespace

}  // namespace marrowby::cli

int main(int argc, char** argv) {
  using namespace marrowby::cli;
  guardTheKeySetting();
  if (argc < 2) {
    printHelp(std::cerr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (isHelp(name) || name == "help") {
    printHelp(std::cout);
    return kExitOk;
  }
  Arguments arguments(argv + 2, argv + argc);
  if (name == "--version") return runVersion(arguments);
  for (const Subcommand& subcommand : kSubcommands) {
    if (name == subcommand.name) {
      try {
        return subcommand.run(arguments);
      } catch (const std::exception& error) {
        printError(std::string(name) + ": " + error.what());
        return kExitFailed;
      }
    }
  }
  printError("unknown subcommand '" + name + "'");
  std::cerr << "Try 'marrowby --help'.\n";
  return kExitUsage;
}
