#include "host/input/InputFormat.h"

#include <cctype>

namespace marrowby::host {

std::string formatOfName(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto endsWith = [&name](const char* suffix) {
    const std::string s = suffix;
    return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
  };
  if (endsWith(".csv")) return "csv";
  if (endsWith(".jsonl") || endsWith(".ndjson") || endsWith(".json")) return "jsonl";
  return "";
}

}  // namespace marrowby::host
