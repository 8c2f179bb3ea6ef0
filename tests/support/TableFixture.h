#pragma once
// Writes the six reference tables from rows given in a test (CSV lines), enciphers them with the
// table key into a temporary folder, and removes the folder again.

#include <string>
#include <vector>

namespace marrowby::testing {

// Rows of the six tables, one CSV line each, without line feeds. The trigger and combination
// tables get their header line from the fixture; the other four have none.
struct TableRows {
  std::vector<std::string> validationLists;  // "ICD,K297"
  std::vector<std::string> lists;            // "ProcHier,W371,5"
  std::vector<std::string> rules;            // "R1,DataItemInList,Diagnosis,1,1,0,ListA"
  std::vector<std::string> triggers;         // "Core7,ICD,K297,R1,FZ18Z,,G1,"
  std::vector<std::string> combinations;     // "W371,R2,W372"
  std::vector<std::string> codes;            // "HRG6,x,UZ01Z,Invalid primary diagnosis"
};

// Enciphers text with Blowfish in the reference files' byte order; the last block is padded
// with zero bytes.
std::string encipherText(const std::string& plaintext, const std::string& key);
void writeEncipheredFile(const std::string& path, const std::string& plaintext,
                         const std::string& key);

class TableFolder {
 public:
  // Writes all six files ("ValidationLists.csv.enc" ... "Code.csv.enc"). Each text ends with a
  // line feed after its last row.
  explicit TableFolder(const TableRows& rows, const std::string& key = "K_7394lantmore");
  TableFolder(const TableFolder&) = delete;
  TableFolder& operator=(const TableFolder&) = delete;
  ~TableFolder();
  // The folder path, ending with '/', usable as a data-folder prefix.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A fresh empty temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  const std::string& path() const { return path_; }  // ends with '/'

 private:
  std::string path_;
};

}  // namespace marrowby::testing
