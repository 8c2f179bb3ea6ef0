// "marrowby tables encrypt": streams the text through the cipher, block by block.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Tables.h"
#include "host/base/FileNames.h"
#include "host/base/SystemError.h"
#include "host/plugin/TableSums.h"
#include "tables/Blowfish.h"
#include "tables/TableTextCheck.h"

namespace marrowby::cli {

using namespace marrowby::host;

int encryptTable(const std::string& input, const std::string& output, const std::string& key) {
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    printError(input + ": cannot read the file: " + reasonOf(errno));
    return kExitFailed;
  }
  if (isSameFile(input, output)) {
    printError(output + ": is the input file itself; choose another output");
    return kExitFailed;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  if (!out) {
    printError(output + ": cannot write the file: " + reasonOf(errno));
    return kExitFailed;
  }

  const Blowfish cipher(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  constexpr std::size_t kBufferSize = 64 * 1024;
  std::vector<unsigned char> buffer(kBufferSize + Blowfish::kBlockSize);
  std::size_t held = 0;  // bytes at the start of buffer not yet enciphered (less than a block)
  char last = '\n';
  bool any = false;
  TableTextCheck text;
  for (;;) {
    in.read(reinterpret_cast<char*>(buffer.data() + held), static_cast<std::streamsize>(kBufferSize));
    const std::size_t n = static_cast<std::size_t>(in.gcount());
    if (n == 0) break;
    any = true;
    text.feed(buffer.data() + held, n);
    last = static_cast<char>(buffer[held + n - 1]);
    const std::size_t total = held + n;
    const std::size_t whole = total / Blowfish::kBlockSize * Blowfish::kBlockSize;
    cipher.encipherBlocks(buffer.data(), whole / Blowfish::kBlockSize);
    out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(whole));
    held = total - whole;
    std::copy(buffer.begin() + static_cast<long>(whole), buffer.begin() + static_cast<long>(total), buffer.begin());
  }
  if (in.bad()) {
    printError(input + ": read error");
    out.close();
    std::remove(output.c_str());
    return kExitFailed;
  }
  // A last line without a line feed gets one, so that the filler stays out of its last field.
  if (any && last != '\n') {
    buffer[held] = '\n';
    text.feed(&buffer[held], 1);
    ++held;
  }
  if (const std::optional<TextProblem> problem = text.finish()) {
    printError(input + ": " + describeTextProblem(*problem) + "; " + kTableTextRule +
               ", and the plug-in would refuse the table");
    out.close();
    std::remove(output.c_str());
    return kExitFailed;
  }
  if (held > 0) {
    std::fill(buffer.begin() + static_cast<long>(held), buffer.begin() + Blowfish::kBlockSize, 0);
    cipher.encipherBlocks(buffer.data(), 1);
    out.write(reinterpret_cast<const char*>(buffer.data()), Blowfish::kBlockSize);
  }
  out.close();
  if (!out) {
    printError(output + ": write error");
    std::remove(output.c_str());
    return kExitFailed;
  }
  // The folder's SHA256SUMS gets the table's line, so that hosts can tell damage from the table
  // (a device or a pipe is no table file of a folder).
  std::error_code error;
  if (!std::filesystem::is_regular_file(output, error)) return kExitOk;
  Result<std::vector<std::string>> recorded = recordTableSum(output);
  if (!recorded.ok()) {
    printError(recorded.status().message());
    return kExitFailed;
  }
  if (!recorded->empty()) {
    std::string names;
    for (const std::string& name : *recorded) names += (names.empty() ? "" : ", ") + name;
    printError("started " + output.substr(0, output.size() - std::filesystem::path(output).filename().string().size()) +
               "SHA256SUMS; it also lists the folder's other tables as they are now (" + names +
               "): check them first if they may be damaged (marrowby tables check)");
  }
  return kExitOk;
}

}  // namespace marrowby::cli
