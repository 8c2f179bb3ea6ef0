#pragma once
// The comparison of two runs as one self-contained HTML page: per mode the counts and the HRG
// moves as a chart with its table.

#include <string>
#include <utility>
#include <vector>

#include "host/comparison/RunComparison.h"

namespace marrowby::host {

// facts, when given, head the page as a list (the input and the table sets compared).
std::string compareReportHtml(const RunComparison& comparison, const std::string& oldName,
                              const std::string& newName,
                              const std::vector<std::pair<std::string, std::string>>& facts = {});

}  // namespace marrowby::host
