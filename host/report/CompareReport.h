#pragma once
// The comparison of two runs as one self-contained HTML page: per mode the counts and the HRG
// moves as a chart with its table.

#include <string>

#include "host/comparison/RunComparison.h"

namespace marrowby::host {

std::string compareReportHtml(const RunComparison& comparison, const std::string& oldName,
                              const std::string& newName);

}  // namespace marrowby::host
