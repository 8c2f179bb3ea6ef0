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

#include "tables/TableKey.h"

namespace marrowby::cli {

std::string reasonOf(int error) {
  switch (error) {
    case ENOENT: return "no such file or folder";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "it is a folder";
    case ENOTDIR: return "a part of the path is not a folder";
    case ENOSPC: return "no space left on the device";
    case EDQUOT: return "the disk quota is used up";
    case EROFS: return "the file system is read-only";
    case EPIPE: return "the reading end of the pipe was closed";
    case EFBIG: return "the file is too large";
    case ENAMETOOLONG: return "the name is too long";
    case ELOOP: return "too many symbolic links";
    default: break;
  }
  std::string text = std::strerror(error);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

void printError(const std::string& message) { std::cerr << "marrowby: " << message << '\n'; }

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

std::optional<std::string> readTableKey(const std::optional<std::string>& keyFile,
                                        std::string& error) {
  std::string key;
  std::string source;
  if (keyFile) {
    struct stat info {};
    if (stat(keyFile->c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      error = "cannot read the key file " + *keyFile + ": it is a folder, not a file";
      return std::nullopt;
    }
    std::FILE* in = std::fopen(keyFile->c_str(), "rb");
    if (in == nullptr) {
      error = "cannot read the key file " + *keyFile + ": " + reasonOf(errno);
      return std::nullopt;
    }
    char chunk[256];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) key.append(chunk, got);
    const bool bad = std::ferror(in) != 0;
    const int why = errno;
    std::fclose(in);
    if (bad) {
      error = "cannot read the key file " + *keyFile + ": " + reasonOf(why);
      return std::nullopt;
    }
    // Editors end the file with a line end; it is not part of the key.
    if (!key.empty() && key.back() == '\n') {
      key.pop_back();
      if (!key.empty() && key.back() == '\r') key.pop_back();
    }
    source = "the key in " + *keyFile;
  } else {
    key = tableKey();
    source = "the key of the MARROWBY_TABLE_KEY setting";
  }
  // The plug-in takes its key through a setting, which ends at a zero byte: such a key could
  // encipher tables that nothing can load.
  if (key.find('\0') != std::string::npos) {
    error = source + " holds a zero byte: a key is text without zero bytes";
    return std::nullopt;
  }
  if (!isValidTableKeyLength(key)) {
    error = source + " has a wrong length (" + std::to_string(key.size()) +
            " bytes): a key must be 1 to 56 bytes";
    return std::nullopt;
  }
  return key;
}

std::optional<std::string> resolveTableKey(const std::optional<std::string>& keyFile) {
  std::string error;
  std::optional<std::string> key = readTableKey(keyFile, error);
  if (!key) printError(error);
  return key;
}

bool isSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::exists(a, error) && std::filesystem::exists(b, error) &&
         std::filesystem::equivalent(a, b, error);
}

bool namesSameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Devices and pipes ("/dev/null" twice) take any number of writers.
  for (const std::string* path : {&a, &b}) {
    if (fs::exists(*path, error) && !fs::is_regular_file(*path, error)) return false;
  }
  if (isSameFile(a, b)) return true;
  const fs::path first = fs::weakly_canonical(fs::absolute(a, error), error);
  if (error) return a == b;
  const fs::path second = fs::weakly_canonical(fs::absolute(b, error), error);
  if (error) return a == b;
  return first == second;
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

}  // namespace marrowby::cli
