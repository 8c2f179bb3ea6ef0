#pragma once
// Whole files as text, for the tests that run the built tools on files.

#include <string>
#include <vector>

namespace marrowby::testing {

void writeText(const std::string& path, const std::string& text);
// The file's bytes; "" when it cannot be read.
std::string readText(const std::string& path);
// The text split at line feeds (without them).
std::vector<std::string> textLines(const std::string& text);
// True when the text holds part.
bool holds(const std::string& text, const std::string& part);

}  // namespace marrowby::testing
