#pragma once
// The format of an activity file as its name tells it.

#include <string>

namespace marrowby::host {

// "csv", "jsonl" (also for .ndjson and .json) or "" from a file name, in any case.
std::string formatOfName(std::string name);

}  // namespace marrowby::host
