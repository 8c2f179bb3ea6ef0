// Digests as sha256sum writes them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/base/Sha256.h"
#include "support/TableFixture.h"

namespace marrowby::host {
namespace {

TEST(Sha256, DigestsOfBytesAndOfFilesAreSha256sumsHex) {
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  marrowby::testing::TempFolder folder;
  const std::string path = folder.path() + "bytes";
  std::string bytes(200000, 'x');
  bytes[77777] = '\0';
  std::ofstream(path, std::ios::binary) << bytes;
  const Result<std::string> digest = sha256HexOfFile(path);
  ASSERT_TRUE(digest.ok()) << digest.status().message();
  EXPECT_EQ(digest.value(), sha256Hex(bytes));

  const Result<std::string> missing = sha256HexOfFile(folder.path() + "none");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().message(), "cannot read " + folder.path() + "none: no such file or folder");
}

}  // namespace
}  // namespace marrowby::host
