// Placeholder until the table fixture lands (it needs the cipher).
#include "support/TableFixture.h"

namespace marrowby::testing {
std::string encipherText(const std::string& plaintext, const std::string&) { return plaintext; }
void writeEncipheredFile(const std::string&, const std::string&, const std::string&) {}
TableFolder::TableFolder(const TableRows&, const std::string&) : path_("/nonexistent/") {}
TableFolder::~TableFolder() = default;
TempFolder::TempFolder() : path_("/tmp/") {}
TempFolder::~TempFolder() = default;
}  // namespace marrowby::testing
