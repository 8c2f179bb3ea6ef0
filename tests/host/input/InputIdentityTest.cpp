// An input file that changes under its reader: shrunk, replaced or removed, each named; one that
// grew or stayed, and what is no regular file, pass.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "GroupToolSupport.h"
#include "host/input/InputIdentity.h"
#include "support/TableFixture.h"

namespace marrowby::host {
namespace {

using testing::TempFolder;
using testing::writeFile;

TEST(InputIdentity, NamesAFileThatShrankOrWasReplacedOrRemoved) {
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
    std::string problem;  // "" for none
  };
  const Case cases[] = {
      {"unchanged", [](const std::string&) {}, ""},
      {"grown", [](const std::string& path) { writeFile(path, "0123456789 and more"); }, ""},
      {"shrunk", [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 4), 0); },
       "shrank from 10 to 4 bytes while it was read"},
      {"replaced",
       [](const std::string& path) {
         writeFile(path + ".new", "0123456789");
         ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
       },
       "was replaced by another file while it was read"},
      {"removed", [](const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0); },
       "was removed while it was read"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder.path() + "in.csv";
    writeFile(path, "0123456789");
    const int descriptor = open(path.c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    const InputIdentity identity(descriptor, path);
    c.change(path);
    const Status status = identity.check();
    EXPECT_EQ(status.message(), c.problem) << c.name;
    EXPECT_EQ(status.ok(), c.problem.empty()) << c.name;
    close(descriptor);
  }
  // Standard input redirected from a file: its length still tells.
  {
    TempFolder folder;
    const std::string path = folder.path() + "in.csv";
    writeFile(path, "0123456789");
    const int descriptor = open(path.c_str(), O_RDONLY);
    const int writer = open(path.c_str(), O_WRONLY);
    const InputIdentity identity(descriptor, "");
    ASSERT_EQ(unlink(path.c_str()), 0);  // no name to check
    EXPECT_TRUE(identity.check().ok());
    ASSERT_EQ(ftruncate(writer, 2), 0);
    EXPECT_EQ(identity.check().message(), "shrank from 10 to 2 bytes while it was read");
    close(writer);
    close(descriptor);
  }
  // A pipe: nothing to tell.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_TRUE(InputIdentity(ends[0], "").check().ok());
  EXPECT_TRUE(InputIdentity(ends[0], "/nonexistent").check().ok());
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace marrowby::host
