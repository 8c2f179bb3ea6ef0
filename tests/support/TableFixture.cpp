#include "support/TableFixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "tables/Blowfish.h"

namespace marrowby::testing {

namespace {

std::string makeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "marrowby-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  return pattern + "/";
}

void removeFolder(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string tableText(const std::string* header, const std::vector<std::string>& rows) {
  std::string text;
  if (header != nullptr) text += *header + "\n";
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

}  // namespace

std::string encipherText(const std::string& plaintext, const std::string& key) {
  std::string data = plaintext;
  data.resize((data.size() + Blowfish::kBlockSize - 1) / Blowfish::kBlockSize * Blowfish::kBlockSize, '\0');
  Blowfish cipher(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  cipher.encipherBlocks(reinterpret_cast<unsigned char*>(data.data()), data.size() / Blowfish::kBlockSize);
  return data;
}

void writeEncipheredFile(const std::string& path, const std::string& plaintext, const std::string& key) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string data = encipherText(plaintext, key);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

TableFolder::TableFolder(const TableRows& rows, const std::string& key) : path_(makeTempFolder()) {
  static const std::string kTriggerHeader =
      "Section,TriggerType,TriggerCode,EntryRule,HRG,Description,GateRule,ErrorCode";
  static const std::string kCombinationHeader = "Code,Rule,CombinedCode";
  try {
    writeEncipheredFile(path_ + "ValidationLists.csv.enc", tableText(nullptr, rows.validationLists), key);
    writeEncipheredFile(path_ + "Lists.csv.enc", tableText(nullptr, rows.lists), key);
    writeEncipheredFile(path_ + "RuleDefs.csv.enc", tableText(nullptr, rows.rules), key);
    writeEncipheredFile(path_ + "TriggerAndRulesToHrg.csv.enc", tableText(&kTriggerHeader, rows.triggers),
                        key);
    writeEncipheredFile(path_ + "Combination.csv.enc", tableText(&kCombinationHeader, rows.combinations), key);
    writeEncipheredFile(path_ + "Code.csv.enc", tableText(nullptr, rows.codes), key);
  } catch (...) {
    removeFolder(path_);
    throw;
  }
}

TableFolder::~TableFolder() { removeFolder(path_); }

TempFolder::TempFolder() : path_(makeTempFolder()) {}

TempFolder::~TempFolder() { removeFolder(path_); }

}  // namespace marrowby::testing
