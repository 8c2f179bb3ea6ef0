// The key file as readKeyFile reads it: one trailing line end dropped, and the length and zero
// bytes checked over the whole file, however long.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/plugin/TableKeyFile.h"
#include "support/TableFixture.h"

namespace marrowby::testing {
namespace {

TEST(TableKeyFile, ReadsTheKeyWithoutItsLineEnd) {
  const std::string k56(56, 'k');
  struct Case {
    std::string contents;
    std::string key;      // when read
    std::string problem;  // else the end of the message
  };
  const Case cases[] = {
      {"K_7394lantmore", "K_7394lantmore", ""},
      {"abc\n", "abc", ""},
      {"abc\r\n", "abc", ""},
      {"abc\r", "abc\r", ""},
      {"abc\n\n", "abc\n", ""},
      {k56 + "\r\n", k56, ""},
      {k56 + "k", "", "has a wrong length (57 bytes): a key must be 1 to 56 bytes"},
      {std::string(300, 'k') + "\n", "", "has a wrong length (300 bytes): a key must be 1 to 56 bytes"},
      {"", "", "has a wrong length (0 bytes): a key must be 1 to 56 bytes"},
      {"\r\n", "", "has a wrong length (0 bytes): a key must be 1 to 56 bytes"},
      {std::string("a\0b", 3), "", "holds a zero byte: a key is text without zero bytes"},
      {std::string(400, 'k') + std::string(1, '\0'), "", "holds a zero byte: a key is text without zero bytes"},
  };
  TempFolder folder;
  const std::string path = folder.path() + "key";
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.contents;
    const host::Result<host::SecretText> read = host::readKeyFile(path);
    if (c.problem.empty()) {
      ASSERT_TRUE(read.ok()) << read.status().message();
      EXPECT_EQ(read->text(), c.key);
    } else {
      ASSERT_FALSE(read.ok()) << c.contents.size();
      EXPECT_EQ(read.status().message(), "the key in " + path + " " + c.problem);
    }
  }
  EXPECT_EQ(host::readKeyFile(folder.path()).status().message(),
            "cannot read the key file " + folder.path() + ": it is a folder, not a file");
}

}  // namespace
}  // namespace marrowby::testing
