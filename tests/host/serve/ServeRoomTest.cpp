// The parts of the server that need no socket: table set arguments, query parameters, the bearer
// token and the request log.
#include <gtest/gtest.h>

#include "host/serve/AccessLog.h"
#include "host/serve/BearerToken.h"
#include "host/serve/ServiceCalls.h"
#include "host/serve/TableSets.h"

namespace marrowby::host {
namespace {

TEST(TableSetArgument, NamesASetByItsPrefixOrByTheFoldersLastPart) {
  struct Case {
    std::string text;
    std::string name;    // empty: refused
    std::string folder;  // or the message
  };
  const Case cases[] = {
      {"tables/2020-21/", "2020-21", "tables/2020-21/"},
      {"/data/demo", "demo", "/data/demo"},
      {"old=/data/t", "old", "/data/t"},
      {"/data/a=b/", "",  // an '=' after a '/' is the folder's, whose name then needs NAME=
       "--data /data/a=b/: the name 'a=b' may hold only letters, digits, '-', '_' and '.' (it goes in a URL); "
       "name the set with NAME=FOLDER"},
      {"=/data", "", "--data =/data: the name before '=' is empty"},
      {"old=", "", "--data old=: the folder is empty"},
      {"a b=/data", "",
       "--data a b=/data: the name 'a b' may hold only letters, digits, '-', '_' and '.' (it goes in a URL); "
       "name the set with NAME=FOLDER"},
  };
  for (const Case& c : cases) {
    Result<TableSetArgument> parsed = parseTableSetArgument(c.text);
    if (c.name.empty()) {
      ASSERT_FALSE(parsed.ok()) << c.text;
      EXPECT_EQ(parsed.status().message(), c.folder);
    } else {
      ASSERT_TRUE(parsed.ok()) << c.text << ": " << parsed.status().message();
      EXPECT_EQ(parsed->name, c.name);
      EXPECT_EQ(parsed->folder, c.folder);
    }
  }
}

TEST(QueryParameter, FindsOneParameterDecoded) {
  EXPECT_EQ(queryParameter("/v1/group?tables=old", "tables"), "old");
  EXPECT_EQ(queryParameter("/v1/group?x=1&tables=a%2Db+c", "tables"), "a-b c");
  EXPECT_EQ(queryParameter("/v1/group?tablesx=1", "tables"), "");
  EXPECT_EQ(queryParameter("/v1/group", "tables"), "");
  EXPECT_EQ(queryParameter("/v1/group?tables=%4", "tables"), "%4");
}

TEST(BearerToken, MatchesTheSchemeInAnyCaseAndTheTokenExactly) {
  const std::string token = "abc.DEF-123";
  EXPECT_TRUE(bearerMatches("Bearer abc.DEF-123", token));
  EXPECT_TRUE(bearerMatches("bearer  abc.DEF-123 ", token));
  EXPECT_FALSE(bearerMatches("Bearer abc.DEF-12", token));
  EXPECT_FALSE(bearerMatches("Bearer abc.DEF-1234", token));
  EXPECT_FALSE(bearerMatches("Basic abc.DEF-123", token));
  EXPECT_FALSE(bearerMatches("abc.DEF-123", token));
  EXPECT_FALSE(bearerMatches("", token));
}

TEST(AccessLog, WritesThePathWithoutItsQueryInPrintableAsciiAndCut) {
  const std::string line = AccessLog::line("POST", "/v1/group?tables=secret", 200, 1187, 254);
  EXPECT_EQ(line.substr(24), " POST /v1/group 200 1187B 254us");
  EXPECT_EQ(line[10], 'T');
  EXPECT_EQ(AccessLog::line("GET", "/a b\n\x1b%\xff", 404, 10, 1).substr(24), " GET /a%20b%0A%1B%25%FF 404 10B 1us");
  EXPECT_EQ(AccessLog::line("", "", 400, 0, 0).substr(24), " - - 400 0B 0us");
  const std::string longPath = "/" + std::string(500, 'x');
  EXPECT_EQ(AccessLog::line("GET", longPath, 404, 0, 0).substr(24), " GET /" + std::string(199, 'x') + "... 404 0B 0us");
}

}  // namespace
}  // namespace marrowby::host
