#pragma once
// Whether two names reach one file, so that an output never overwrites an input or another output.

#include <cstdint>
#include <cstdio>
#include <string>

namespace marrowby::host {

// True when both paths exist and name the same file (writing one would destroy the other).
bool isSameFile(const std::string& a, const std::string& b);

// True when a and b name one file, whether or not it exists yet ("out.csv" and "./out.csv").
bool namesSameFile(const std::string& a, const std::string& b);

// The size of an open regular file; 0 for a pipe, a terminal or anything of unknown length.
std::uint64_t regularFileSize(std::FILE* file);

}  // namespace marrowby::host
