#pragma once
// Helpers shared by the subcommands of the marrowby command: exit codes, messages, options and
// the table key.

#include <optional>
#include <string>
#include <vector>

namespace marrowby::cli {

using Arguments = std::vector<std::string>;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the work could not be done (a file, a key, a table)
constexpr int kExitUsage = 2;   // the command line is wrong

// The system's reason for an error number, in the words of this tool's messages ("no such file or
// folder", "permission denied").
std::string reasonOf(int error);

// Writes "marrowby: <message>" and a line feed to standard error.
void printError(const std::string& message);
// Writes the error, then "Try 'marrowby <command> --help'." Returns kExitUsage.
int usageError(const std::string& command, const std::string& message);

// "--help" or "-h".
bool isHelp(const std::string& argument);
bool wantsHelp(const Arguments& arguments);

// Removes "--key-file FILE" (or "--key-file=FILE") from arguments. A key given on the command line
// itself ("--key") is refused: it would show in process lists and shell histories. False, with the
// error printed, when the option is misused.
bool takeKeyFileOption(Arguments& arguments, const std::string& command,
                       std::optional<std::string>& keyFile);

// The table key: the contents of keyFile (one trailing LF or CRLF dropped) when given, else the
// tableKey setting (MARROWBY_TABLE_KEY or the default). Prints an error naming the file or the
// setting, never the key, and returns nothing when it cannot be read or has a wrong length.
std::optional<std::string> resolveTableKey(const std::optional<std::string>& keyFile);
// The same without printing: nothing, with the reason in error (naming the file, never the key).
std::optional<std::string> readTableKey(const std::optional<std::string>& keyFile,
                                        std::string& error);

// True when both paths exist and name the same file (writing one would destroy the other).
bool isSameFile(const std::string& a, const std::string& b);

// True when a and b name one file, whether or not it exists yet ("out.csv" and "./out.csv").
bool namesSameFile(const std::string& a, const std::string& b);

// Positional arguments must not look like options; prints a usage error for the first that does.
bool rejectUnknownOptions(const Arguments& arguments, const std::string& command);

}  // namespace marrowby::cli
