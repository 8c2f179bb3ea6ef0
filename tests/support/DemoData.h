#pragma once
// The demo reference tables and requests of data/demo, for tests that need tables in which every
// mode finds what it binds.

#include <string>
#include <vector>

#include "support/TableFixture.h"

namespace marrowby::testing {

// The six demo tables as fixture rows (the header lines of the trigger and combination tables
// dropped: the fixture writes its own).
TableRows demoTableRows();
// The demo requests of one mode ("apc", "acc", ...), one JSON document each.
std::vector<std::string> demoRequests(const std::string& mode);
// The demo requests of all seven modes.
std::vector<std::string> allDemoRequests();

}  // namespace marrowby::testing
