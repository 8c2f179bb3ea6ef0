#pragma once
// A row of a table of whole-request cases: the episodes sent and the whole response expected, under
// a name that both gtest's listing and a failure report show.

#include <ostream>
#include <string>

namespace marrowby::testing {

struct ResponseCase {
  const char* name;
  const char* episodes;  // JSON objects joined by commas
  const char* response;
};

inline void PrintTo(const ResponseCase& c, std::ostream* os) { *os << c.name; }

// The name generator of INSTANTIATE_TEST_SUITE_P for any case type with a `name`.
struct CaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

}  // namespace marrowby::testing
