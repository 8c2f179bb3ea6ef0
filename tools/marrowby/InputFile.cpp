#include "InputFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "CommandLine.h"
#include "host/base/SystemError.h"

namespace marrowby::cli {

using namespace marrowby::host;

std::optional<InputFile> openInputFile(const std::string& name) {
  if (name == "-") return InputFile(stdin, [](std::FILE*) { return 0; });
  struct stat info {};
  if (stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    printError("cannot read the input file " + name + ": it is a folder, not a file");
    return std::nullopt;
  }
  InputFile file(std::fopen(name.c_str(), "rb"), &std::fclose);
  if (!file) {
    printError("cannot read the input file " + name + ": " + reasonOf(errno));
    return std::nullopt;
  }
  return file;
}

}  // namespace marrowby::cli
