#pragma once
// Texts for the HTML reports: escaping, and numbers as an analyst reads them.

#include <cstdint>
#include <string>

namespace marrowby::host {

// The text with &, <, >, " and ' written as character references: safe in element content and in
// quoted attribute values.
std::string escapeHtml(const std::string& text);

// 1234567 as "1,234,567".
std::string groupedNumber(std::uint64_t value);

// part of whole as a percentage with one decimal ("12.5%"); "0.0%" when whole is 0.
std::string percentText(std::uint64_t part, std::uint64_t whole);

}  // namespace marrowby::host
