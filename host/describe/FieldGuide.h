#pragma once
// The field guide: every input and output field of every mode, what it means, its format and its
// schema attributes, as Markdown. "marrowby schema --describe" prints it; docs/fields.md is its
// output for all modes.

#include <string>

#include "host/plugin/PluginSchema.h"

namespace marrowby::host {

// The guide for the modes of schema, or for one mode when mode is not empty.
// REQUIRES: mode is empty or a mode of schema.
std::string fieldGuide(const PluginSchema& schema, const std::string& mode);

}  // namespace marrowby::host
