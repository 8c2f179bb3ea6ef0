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

// One argument of a command line, "--name=value" split into the option and its value.
struct OptionArgument {
  std::string name;
  std::string value;
  bool hasValue = false;  // the argument carried "=value"
};
OptionArgument splitOption(const std::string& argument);

// The value of the option read at arguments[i]: its "=value", else the next argument (i then
// steps past it). False, with the usage error printed, when there is none or it is empty.
bool takeOptionValue(const Arguments& arguments, std::size_t& i, const OptionArgument& option,
                     const std::string& command, std::string& into);

// The PATH of "--plugin PATH" for a command that takes no other argument ("" when not given);
// nothing, with the usage error printed, for any other argument.
std::optional<std::string> onlyPluginOption(const Arguments& arguments, const std::string& command);

// Positional arguments must not look like options; prints a usage error for the first that does.
bool rejectUnknownOptions(const Arguments& arguments, const std::string& command);

}  // namespace marrowby::cli
