// "marrowby tables decrypt": deciphers a table to a file or standard output, dropping the zero
// filler of the last block. A first pass makes sure the key gives table text, so that nothing
// meaningless is written.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "TableText.h"
#include "Tables.h"
#include "host/base/FileNames.h"
#include "host/base/SystemError.h"
#include "tables/Blowfish.h"

namespace marrowby::cli {

using namespace marrowby::host;

namespace {

// Writes everything but trailing zero bytes.
class FillerDroppingWriter {
 public:
  explicit FillerDroppingWriter(std::ostream& out) : out_(out) {}
  void add(const unsigned char* data, std::size_t n) {
    std::size_t end = n;
    while (end > 0 && data[end - 1] == 0) --end;
    if (end == 0) {
      heldZeros_ += n;
      return;
    }
    for (; heldZeros_ > 0; --heldZeros_) out_.put('\0');
    out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(end));
    heldZeros_ = n - end;
  }

 private:
  std::ostream& out_;
  std::size_t heldZeros_ = 0;
};

}  // namespace

int decryptTable(const std::string& input, const std::optional<std::string>& output,
                 const std::string& key, bool raw) {
  std::error_code error;
  const auto size = std::filesystem::file_size(input, error);
  if (error || !std::ifstream(input, std::ios::binary)) {
    printError(input + ": cannot read the file: " + reasonOf(error ? error.value() : errno));
    return kExitFailed;
  }
  if (size % Blowfish::kBlockSize != 0) {
    printError(input + ": " + std::to_string(size) +
               " bytes is not a whole number of 8-byte blocks: not an enciphered table");
    return kExitFailed;
  }
  const Blowfish cipher(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  if (!raw) {
    const DecipheredText text = checkDecipheredText(input, cipher);
    if (!text.read) {
      printError(input + ": read error");
      return kExitFailed;
    }
    if (text.problem && fromTheStart(*text.problem)) {
      printError(input + ": the key deciphers this file to nothing loadable (a wrong key, or not an "
                 "enciphered table)");
      return kExitFailed;
    }
    if (text.problem) {
      printError(input + ": the file is damaged: " + describeTextProblem(*text.problem) +
                 " (--raw writes what it deciphers to)");
      return kExitFailed;
    }
  }

  std::ofstream file;
  if (output && isSameFile(input, *output)) {
    printError(*output + ": is the input file itself; choose another output");
    return kExitFailed;
  }
  if (output) {
    file.open(*output, std::ios::binary | std::ios::trunc);
    if (!file) {
      printError(*output + ": cannot write the file: " + reasonOf(errno));
      return kExitFailed;
    }
  }
  std::ostream& out = output ? static_cast<std::ostream&>(file) : std::cout;
  FillerDroppingWriter writer(out);
  bool read = decipherFile(input, cipher, [&](const unsigned char* d, std::size_t n) {
    if (raw) {
      out.write(reinterpret_cast<const char*>(d), static_cast<std::streamsize>(n));
    } else {
      writer.add(d, n);
    }
  });
  out.flush();
  if (!read || !out) {
    printError(read ? (output ? *output : std::string("standard output")) + ": write error"
                    : input + ": read error");
    if (output) {
      file.close();
      std::remove(output->c_str());
    }
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace marrowby::cli
