#pragma once
// The options of "marrowby group", read from its command line, and its help text, which says
// what each one does.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"

namespace marrowby::cli {

// What "marrowby group --help" prints.
extern const char* const kGroupHelp;

struct GroupOptions {
  std::string data;
  std::string mode;
  std::string input;
  std::string output;
  std::string format;
  std::string outputFormat;
  std::string spells;
  std::string summary;
  std::string report;
  std::string reportBy;
  std::string unbundled;
  std::string errors;
  std::string columns;
  std::string keep;
  std::string dateFormat;
  std::string encoding;
  std::string plugin;
  std::optional<std::string> keyFile;
  char delimiter = ',';
  bool applySchema = false;
  bool strict = false;
  bool rawCells = false;
  bool gatherSpells = false;
  unsigned jobs = 0;
  std::optional<double> maxFailedPercent;
  std::optional<std::size_t> maxRequestBytes;  // none: the library's default
};

// Reads the command line of "marrowby group" into options, with the defaults that follow from it
// (the formats from the file names, the threads from the CPUs at hand). False, with the usage
// error printed, when it is wrong; exitCode is then the code to exit with.
bool parseGroupOptions(Arguments arguments, GroupOptions& options, int& exitCode);

// The names of a --keep list ("PatientId, Ward"), trimmed; empty names dropped.
std::vector<std::string> keptColumns(const std::string& list);

}  // namespace marrowby::cli
