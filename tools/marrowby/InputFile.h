#pragma once
// The input file of a subcommand, opened with the message a user needs when it cannot be.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace marrowby::cli {

// The input file named on a command line, open for reading: standard input for "-". Nothing, with
// the reason printed ("cannot read the input file F: it is a folder, not a file"), when it cannot
// be read. The file is closed with the object.
using InputFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
std::optional<InputFile> openInputFile(const std::string& name);

}  // namespace marrowby::cli
