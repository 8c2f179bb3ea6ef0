#include "CommandLine.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <cctype>
#include <iterator>

#include "host/base/TerminalText.h"

namespace marrowby::cli {



// A message may echo a name or a cell of the input: its control characters are escaped.
void printError(const std::string& message) {
  std::cerr << "marrowby: " << host::escapeControlsInLines(message) << '\n';
}

int usageError(const std::string& command, const std::string& message) {
  printError(message);
  std::cerr << "Try 'marrowby " << command << " --help'.\n";
  return kExitUsage;
}

bool isHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }

bool wantsHelp(const Arguments& arguments) {
  for (const std::string& argument : arguments) {
    if (isHelp(argument)) return true;
  }
  return false;
}

bool takeKeyFileOption(Arguments& arguments, const std::string& command,
                       std::optional<std::string>& keyFile) {
  static const std::string kOption = "--key-file";
  Arguments rest;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == kOption || argument.rfind(kOption + "=", 0) == 0) {
      std::string value;
      if (argument == kOption) {
        if (i + 1 >= arguments.size()) {
          usageError(command, "--key-file needs a file name");
          return false;
        }
        value = arguments[++i];
      } else {
        value = argument.substr(kOption.size() + 1);
      }
      if (value.empty()) {
        usageError(command, "--key-file needs a file name");
        return false;
      }
      if (keyFile) {
        usageError(command, "--key-file is given twice");
        return false;
      }
      keyFile = value;
    } else if (argument == "--key" || argument.rfind("--key=", 0) == 0) {
      // Deliberately not echoing the argument: it may hold the key.
      usageError(command,
                 "the key is never taken on the command line; use --key-file FILE or the "
                 "MARROWBY_TABLE_KEY setting");
      return false;
    } else {
      rest.push_back(argument);
    }
  }
  arguments.swap(rest);
  return true;
}



std::optional<std::string> onlyPluginOption(const Arguments& arguments, const std::string& command) {
  std::string given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--plugin" && i + 1 < arguments.size() && !arguments[i + 1].empty()) {
      given = arguments[++i];
    } else {
      usageError(command, "unexpected argument " + arguments[i]);
      return std::nullopt;
    }
  }
  return given;
}

bool rejectUnknownOptions(const Arguments& arguments, const std::string& command) {
  for (const std::string& argument : arguments) {
    if (argument.size() > 1 && argument[0] == '-') {
      usageError(command, "unknown option " + argument);
      return false;
    }
  }
  return true;
}

OptionArgument splitOption(const std::string& argument) {
  OptionArgument option;
  option.name = argument;
  const std::size_t equals = argument.find('=');
  if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
    option.value = argument.substr(equals + 1);
    option.name = argument.substr(0, equals);
    option.hasValue = true;
  }
  return option;
}

bool takeOptionValue(const Arguments& arguments, std::size_t& i, const OptionArgument& option,
                     const std::string& command, std::string& into) {
  std::string value = option.value;
  if (!option.hasValue) {
    if (i + 1 >= arguments.size()) {
      usageError(command, option.name + " needs a value");
      return false;
    }
    value = arguments[++i];
  }
  if (value.empty()) {
    usageError(command, option.name + " needs a value");
    return false;
  }
  into = value;
  return true;
}

}  // namespace marrowby::cli
