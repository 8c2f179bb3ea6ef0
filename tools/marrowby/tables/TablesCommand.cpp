// "marrowby tables encrypt|decrypt|check": parses the arguments and runs one of the three.
#include <iostream>

#include "CommandLine.h"
#include "NonDumpable.h"
#include "TableKeySource.h"
#include "Tables.h"

namespace marrowby::cli {


namespace {

const char* const kTablesHelp =
    "Usage: marrowby tables encrypt [--key-file FILE] IN.csv OUT.csv.enc\n"
    "       marrowby tables decrypt [--key-file FILE] [--raw] IN.csv.enc [OUT.csv]\n"
    "       marrowby tables check [--key-file FILE] FOLDER\n"
    "\n"
    "Enciphers, deciphers and checks the six reference tables of the plug-in.\n"
    "Run 'marrowby tables SUBCOMMAND --help' for details.\n"
    "\n"
    "The key is read from FILE (one trailing line end dropped), else from the\n"
    "MARROWBY_TABLE_KEY setting, else the built-in default. It is never given on\n"
    "the command line and never printed.\n";

const char* const kEncryptHelp =
    "Usage: marrowby tables encrypt [--key-file FILE] IN.csv OUT.csv.enc\n"
    "\n"
    "Enciphers the table text IN.csv into OUT.csv.enc (Blowfish, the reference\n"
    "files' byte order). A last line without a line feed gets one, so that the\n"
    "zero bytes that complete the last 8-byte block never join its last field.\n"
    "A text that is not table text (UTF-8 without NUL bytes or control characters\n"
    "other than tab, CR and LF) is refused, since the plug-in would refuse it.\n"
    "\n"
    "The digest of OUT.csv.enc is recorded in SHA256SUMS beside it (its line\n"
    "replaced or added, in the format 'sha256sum -c' reads); hosts verify the\n"
    "tables of a folder against it before they prepare the plug-in.\n"
    "\n"
    "  --key-file FILE  read the key from FILE instead of MARROWBY_TABLE_KEY\n";

const char* const kDecryptHelp =
    "Usage: marrowby tables decrypt [--key-file FILE] [--raw] IN.csv.enc [OUT.csv]\n"
    "\n"
    "Deciphers IN.csv.enc into OUT.csv, or to standard output when OUT.csv is not\n"
    "given. The zero bytes that complete the last block are dropped. A file that\n"
    "the key does not decipher to table text is refused, and nothing is written.\n"
    "\n"
    "  --key-file FILE  read the key from FILE instead of MARROWBY_TABLE_KEY\n"
    "  --raw            write every deciphered byte, filler included, without\n"
    "                   checking that the key gives table text\n";

const char* const kCheckHelp =
    "Usage: marrowby tables check [--key-file FILE] FOLDER\n"
    "\n"
    "Verifies the six reference tables of FOLDER against its SHA256SUMS, when it\n"
    "has one, loads them as the plug-in does and prints, per table, its file, its\n"
    "row count and the first problem found (a digest that differs, damaged text,\n"
    "a table that ends early or is empty); then prepares the grouping modes.\n"
    "Exits with 0 when every table is intact and the plug-in would be ready, 1 on\n"
    "damage of any kind or when its preparation would fail, 2 on a wrong command\n"
    "line.\n"
    "\n"
    "  --key-file FILE  read the key from FILE instead of MARROWBY_TABLE_KEY\n";

int runEncrypt(Arguments arguments) {
  const std::string command = "tables encrypt";
  if (wantsHelp(arguments)) {
    std::cout << kEncryptHelp;
    return kExitOk;
  }
  std::optional<std::string> keyFile;
  if (!takeKeyFileOption(arguments, command, keyFile)) return kExitUsage;
  if (!rejectUnknownOptions(arguments, command)) return kExitUsage;
  if (arguments.size() != 2) return usageError(command, "expected IN.csv and OUT.csv.enc");
  const NonDumpable holdingTheKey;
  std::optional<host::SecretText> key = resolveTableKey(keyFile);
  if (!key) return kExitFailed;
  return encryptTable(arguments[0], arguments[1], key->text());
}

int runDecrypt(Arguments arguments) {
  const std::string command = "tables decrypt";
  if (wantsHelp(arguments)) {
    std::cout << kDecryptHelp;
    return kExitOk;
  }
  std::optional<std::string> keyFile;
  if (!takeKeyFileOption(arguments, command, keyFile)) return kExitUsage;
  bool raw = false;
  Arguments files;
  for (const std::string& argument : arguments) {
    if (argument == "--raw") {
      raw = true;
    } else {
      files.push_back(argument);
    }
  }
  if (!rejectUnknownOptions(files, command)) return kExitUsage;
  if (files.empty() || files.size() > 2) return usageError(command, "expected IN.csv.enc and at most one OUT.csv");
  const NonDumpable holdingTheKey;
  std::optional<host::SecretText> key = resolveTableKey(keyFile);
  if (!key) return kExitFailed;
  std::optional<std::string> output;
  if (files.size() == 2) output = files[1];
  return decryptTable(files[0], output, key->text(), raw);
}

int runCheck(Arguments arguments) {
  const std::string command = "tables check";
  if (wantsHelp(arguments)) {
    std::cout << kCheckHelp;
    return kExitOk;
  }
  std::optional<std::string> keyFile;
  if (!takeKeyFileOption(arguments, command, keyFile)) return kExitUsage;
  if (!rejectUnknownOptions(arguments, command)) return kExitUsage;
  if (arguments.size() != 1) return usageError(command, "expected one FOLDER");
  const NonDumpable holdingTheKey;
  std::optional<host::SecretText> key = resolveTableKey(keyFile);
  if (!key) return kExitFailed;
  return checkTables(arguments[0], key->text());
}

}  // namespace

int runTables(const Arguments& arguments) {
  if (arguments.empty()) {
    std::cerr << kTablesHelp;
    return kExitUsage;
  }
  const std::string& action = arguments[0];
  Arguments rest(arguments.begin() + 1, arguments.end());
  if (isHelp(action)) {
    std::cout << kTablesHelp;
    return kExitOk;
  }
  if (action == "encrypt") return runEncrypt(rest);
  if (action == "decrypt") return runDecrypt(rest);
  if (action == "check") return runCheck(rest);
  return usageError("tables", "unknown tables subcommand '" + action + "'");
}

}  // namespace marrowby::cli
