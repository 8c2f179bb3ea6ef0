#include "GroupOptions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <utility>

#include "CommandLine.h"
#include "host/base/Cpus.h"
#include "host/input/ColumnMap.h"
#include "host/input/InputFormat.h"
#include "host/input/InputReading.h"

namespace marrowby::cli {

using namespace marrowby::host;

const char* const kGroupHelp =
    "Usage: marrowby group [OPTIONS] INPUT [-o OUTPUT]\n"
    "\n"
    "Groups the activity in INPUT with the plug-in and writes one answer per request\n"
    "(JSON lines) or one row per episode (CSV), in input order. INPUT '-' reads\n"
    "standard input. A summary goes to standard error at the end.\n"
    "\n"
    "  --data FOLDER        the six enciphered reference tables (default: the demo data)\n"
    "  --mode MODE          the mode of CSV rows without a Group column, and the\n"
    "                       columns of CSV output (ACC, APC, EM, NAC, NCC, NRD, PCC)\n"
    "  -o, --output FILE    write the answers to FILE ('-': standard output, the default)\n"
    "  --format csv|jsonl   the input format (default: from the file name)\n"
    "  --output-format csv|jsonl\n"
    "                       the output format (default: from the output file name,\n"
    "                       else the input format)\n"
    "  --delimiter ,|;|tab  the delimiter of CSV input and output (default ',')\n"
    "  --spells FILE        also write one CSV row per spell with the spell fields\n"
    "  --summary FILE       also write the summary as JSON to FILE\n"
    "  --report FILE.html   also write the grouping report: one self-contained HTML\n"
    "                       page of charts and tables per mode\n"
    "  --report-by COLUMN   (CSV input) the report also counts records, grouped,\n"
    "                       failed and the five most frequent HRGs per value of\n"
    "                       COLUMN, read from each spell's first row\n"
    "  --unbundled FILE     also write one CSV row per unbundled HRG: SpellId, Id,\n"
    "                       Level, Position, HRG, Days\n"
    "  --errors FILE        also write one CSV row per error: SpellId, Id, Level,\n"
    "                       Field, Index, Message, Value\n"
    "  --columns MAP        read CSV columns by the names MAP gives them: one FROM,TO\n"
    "                       line each (DIAG_{n},Diagnosis_{n} reads DIAG_01 as\n"
    "                       Diagnosis_1)\n"
    "  --keep COLUMN[,COLUMN...]\n"
    "                       (CSV input and output) copy these input columns into\n"
    "                       every episode row after SpellId, Id (and Group), and\n"
    "                       into --spells rows from the spell's first row\n"
    "  --date-format dmy|mdy  read CSV dates written with slashes (01/04/2020) day\n"
    "                       first or month first (2020-04-01 needs nothing)\n"
    "  --encoding NAME      the input's encoding: utf-8 (default), cp1252, latin1;\n"
    "                       a UTF-16 file is known by its byte order mark\n"
    "  --apply-schema       give CSV input the schema's defaults and upper-casing;\n"
    "                       its CSV output names the defaulted fields of each row in\n"
    "                       a Defaulted column, before Errors\n"
    "  --raw-cells          write CSV cells that begin with =, +, -, @, tab or CR\n"
    "                       as they are, without the leading ' that keeps a\n"
    "                       spreadsheet program from running them as formulas\n"
    "  --strict             stop at a header warning (exit 2) and send no spell whose\n"
    "                       SpellId comes back after another spell (exit 3)\n"
    "  --gather-spells      (a CSV file) the rows of one SpellId form one spell\n"
    "                       wherever they stand; spells answered in the order of\n"
    "                       their first rows (the file is read twice)\n"
    "  --max-failed PERCENT\n"
    "                       exit 4 when more than PERCENT (0 to 100) of the episodes\n"
    "                       answered failed\n"
    "  --max-request BYTES  send no request longer than BYTES (a number, or with K,\n"
    "                       M or G for KiB, MiB, GiB; default 1M): each is named\n"
    "                       and answered as a malformed record (exit 3)\n"
    "  --jobs N             grouping threads (default: the CPUs this process may use)\n"
    "  --plugin PATH        the plug-in to load (default: next to this program, else in\n"
    "                       its install tree: ../lib/marrowby/)\n"
    "  --key-file FILE      read the table key from FILE (else MARROWBY_TABLE_KEY)\n"
    "\n"
    "One of -o, --spells, --summary, --report, --unbundled and --errors may be '-'\n"
    "(standard output); the files are written beside their targets and replace them\n"
    "only when the run ends well.\n"
    "\n"
    "JSON lines: one request per line, sent exactly as read; blank lines are skipped.\n"
    "CSV: a header, then one row per episode; the consecutive rows of one SpellId form\n"
    "a spell (with --gather-spells, all of them). Columns: SpellId, Id, Group (or\n"
    "--mode) and the mode's input fields, in any case (each column read so is named);\n"
    "a list as Diagnosis_1, Diagnosis_2, ... or one Diagnosis cell of codes split by\n"
    "';'.\n"
    "An empty cell is an absent field. A field that starts with '\"' is quoted.\n"
    "CSV output of several modes (no --mode) has a Group column after SpellId, Id.\n"
    "\n"
    "Exit codes (the first that applies):\n"
    "  130, 143, 129\n"
    "            stopped by SIGINT, SIGTERM, SIGHUP (the terminal closed)\n"
    "  2         wrong command line (or a header warning with --strict)\n"
    "  1         could not group (plug-in, data folder, tables, input or output)\n"
    "  4         grouped to the end and wrote the outputs, but no episode was grouped\n"
    "            (every one failed, or no record could be sent), or more than\n"
    "            --max-failed PERCENT of the episodes answered failed; the summary\n"
    "            ends with why and the three most frequent errors. An input without\n"
    "            records is not a failure. Records not sent are outside the share.\n"
    "  3         grouped, but some records were malformed, or longer than\n"
    "            --max-request, and not sent (each is named with its line number)\n"
    "  0         grouped\n";

namespace {

// "5", "2.5" or "5%": a share from 0 to 100.
// "1048576", "1024K", "1M" or "1G" (binary multiples); none for anything else, 0 included.
std::optional<std::size_t> bytesOf(const std::string& text) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  unsigned shift = 0;
  const std::string unit = end;
  if (unit == "K" || unit == "k") shift = 10;
  else if (unit == "M" || unit == "m") shift = 20;
  else if (unit == "G" || unit == "g") shift = 30;
  else if (!unit.empty()) return std::nullopt;
  if (errno != 0 || value == 0 || value > (std::numeric_limits<std::size_t>::max() >> shift)) return std::nullopt;
  return static_cast<std::size_t>(value) << shift;
}

std::optional<double> percentOf(std::string text) {
  if (!text.empty() && text.back() == '%') text.pop_back();
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !(value >= 0.0 && value <= 100.0)) return std::nullopt;
  return value;
}

}  // namespace

bool parseGroupOptions(Arguments arguments, GroupOptions& options, int& exitCode) {
  const std::string command = "group";
  exitCode = kExitUsage;
  if (!takeKeyFileOption(arguments, command, options.keyFile)) return false;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const OptionArgument option = splitOption(arguments[i]);
    const std::string& argument = option.name;
    const bool hasValue = option.hasValue;
    auto take = [&](std::string& into) { return takeOptionValue(arguments, i, option, command, into); };
    // The options that name a text of their own.
    const std::pair<const char*, std::string*> texts[] = {
        {"--data", &options.data},           {"--mode", &options.mode},
        {"-o", &options.output},             {"--output", &options.output},
        {"--format", &options.format},       {"--output-format", &options.outputFormat},
        {"--spells", &options.spells},       {"--summary", &options.summary},
        {"--report", &options.report},       {"--report-by", &options.reportBy},
        {"--unbundled", &options.unbundled},
        {"--errors", &options.errors},       {"--plugin", &options.plugin},
        {"--columns", &options.columns},     {"--keep", &options.keep},
        {"--date-format", &options.dateFormat}, {"--encoding", &options.encoding}};
    const auto text = std::find_if(std::begin(texts), std::end(texts),
                                   [&argument](const auto& entry) { return argument == entry.first; });
    if (text != std::end(texts)) {
      if (!take(*text->second)) return false;
    } else if (argument == "--jobs" || argument == "-j") {
      std::string jobs;
      if (!take(jobs)) return false;
      char* end = nullptr;
      const unsigned long n = std::strtoul(jobs.c_str(), &end, 10);
      if (*end != '\0' || n == 0 || n > 1024) {
        usageError(command, "--jobs needs a number of threads from 1 to 1024");
        return false;
      }
      options.jobs = static_cast<unsigned>(n);
    } else if (argument == "--delimiter" || argument == "-d") {
      std::string delimiter;
      if (!take(delimiter)) return false;
      if (delimiter == "," || delimiter == "comma") {
        options.delimiter = ',';
      } else if (delimiter == ";" || delimiter == "semicolon") {
        options.delimiter = ';';
      } else if (delimiter == "\t" || delimiter == "\\t" || delimiter == "tab") {
        options.delimiter = '\t';
      } else {
        usageError(command, "--delimiter takes ',', ';' or tab, not '" + delimiter + "'");
        return false;
      }
    } else if (argument == "--max-failed") {
      std::string percent;
      if (!take(percent)) return false;
      options.maxFailedPercent = percentOf(percent);
      if (!options.maxFailedPercent) {
        usageError(command, "--max-failed takes a percentage from 0 to 100 (5, 2.5 or 5%), not '" +
                                percent + "'");
        return false;
      }
    } else if (argument == "--max-request") {
      std::string bytes;
      if (!take(bytes)) return false;
      const std::optional<std::size_t> most = bytesOf(bytes);
      if (!most) {
        usageError(command, "--max-request takes a number of bytes above 0 (1048576, 1024K or 1M), not '" +
                                bytes + "'");
        return false;
      }
      options.maxRequestBytes = *most;
    } else if (argument == "--gather-spells" && !hasValue) {
      options.gatherSpells = true;
    } else if (argument == "--apply-schema" && !hasValue) {
      options.applySchema = true;
    } else if (argument == "--strict" && !hasValue) {
      options.strict = true;
    } else if (argument == "--raw-cells" && !hasValue) {
      options.rawCells = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      usageError(command, "unknown option " + argument);
      return false;
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.size() != 1) {
    usageError(command, positional.empty() ? "name the INPUT file (or '-' for standard input)"
                                           : "expected one INPUT file");
    return false;
  }
  options.input = positional[0];
  for (char& c : options.mode) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // As for the input, '-' is the standard stream; the answers go there unless -o names a file.
  if (options.output == "-") options.output.clear();
  const std::pair<const char*, const std::string*> sideOutputs[] = {
      {"--spells", &options.spells}, {"--summary", &options.summary}, {"--report", &options.report},
      {"--unbundled", &options.unbundled}, {"--errors", &options.errors}};
  const char* standardOutput = nullptr;
  for (const auto& [option, value] : sideOutputs) {
    if (*value != "-") continue;
    if (standardOutput != nullptr) {
      usageError(command, std::string(standardOutput) + " and " + option +
                              " cannot both be '-' (standard output)");
      return false;
    }
    standardOutput = option;
  }
  for (const auto& [option, value] : sideOutputs) {
    if (*value == "-" && options.output.empty()) {
      usageError(command, std::string(option) +
                              " - writes to standard output, where the answers go: name their "
                              "file with -o FILE");
      return false;
    }
  }
  for (const std::string* format : {&options.format, &options.outputFormat}) {
    if (!format->empty() && *format != "csv" && *format != "jsonl") {
      usageError(command, "unknown format '" + *format + "': use csv or jsonl");
      return false;
    }
  }
  if (options.format.empty()) options.format = options.input == "-" ? "" : formatOfName(options.input);
  if (options.format.empty()) {
    usageError(command, options.input == "-"
                            ? "name the format of standard input with --format csv|jsonl"
                            : "cannot tell the format of " + options.input +
                                  " from its name: use --format csv|jsonl");
    return false;
  }
  if (options.outputFormat.empty() && !options.output.empty()) {
    options.outputFormat = formatOfName(options.output);
  }
  if (options.outputFormat.empty()) options.outputFormat = options.format;
  if (!options.reportBy.empty() && options.report.empty()) {
    usageError(command, "--report-by counts the report by a column: name the report with --report FILE.html");
    return false;
  }
  if (!options.reportBy.empty() && options.format != "csv") {
    usageError(command, "--report-by names a column of CSV input; JSON lines have none");
    return false;
  }
  if (!options.keep.empty() && options.format != "csv") {
    usageError(command, "--keep copies columns of CSV input; JSON lines have none");
    return false;
  }
  if (!options.keep.empty() && options.outputFormat != "csv") {
    usageError(command, "--keep copies columns into CSV output, and JSON lines answers are the "
                        "plug-in's own: write CSV (-o FILE.csv or --output-format csv)");
    return false;
  }
  if (options.gatherSpells && options.format != "csv") {
    usageError(command, "--gather-spells gathers the rows of CSV input; JSON lines are sent a request each");
    return false;
  }
  if (options.gatherSpells && options.input == "-") {
    usageError(command, "--gather-spells reads its input twice: name a file, not standard input");
    return false;
  }
  if (Result<InputReading> reading = inputReadingOf(options.dateFormat, options.encoding, options.format == "csv");
      !reading.ok()) {
    usageError(command, reading.status().message());
    return false;
  }
  if (options.applySchema && options.format != "csv") {
    std::cerr << "marrowby: warning: --apply-schema changes CSV input only; JSON lines are sent "
                 "exactly as read\n";
  }
  if (options.jobs == 0) options.jobs = availableCpus();
  exitCode = kExitOk;
  return true;
}


// "PatientId, Ward" as its names, trimmed; empty names dropped.
std::vector<std::string> keptColumns(const std::string& list) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    std::string name = trimmedName(list.substr(start, comma - start));
    if (!name.empty()) names.push_back(std::move(name));
    start = comma + 1;
  }
  return names;
}

}  // namespace marrowby::cli
