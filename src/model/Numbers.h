#pragma once
// The one place where texts become numbers and numbers become texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marrowby {

// Reads a number as glibc's atoi does: leading white space, an optional sign, decimal digits up to
// the first other character (no digits: 0); the strtol result, saturated to the long range, is then
// cut to int (its low 32 bits). Never overflows.
int atoiText(std::string_view text);

// The same scan, without the cut: the integer at the start of text (blanks, an optional sign, then
// at least one digit; anything after the digits ignored), saturated to the 64-bit range; none
// without digits. For the critical-care date parts and a gate position sent as text.
std::optional<int64_t> leadingInteger(std::string_view text);

// The same scan read as strtol's conversion to int succeeds: the leading integer, none without
// digits or when it lies outside the int range (strtol's range error among it). For ages.
std::optional<int> leadingInt(std::string_view text);

// A text of decimal digits and nothing else (no blanks, no sign), within the signed 32-bit range;
// anything else, the empty text among it, is no value. For the parts of fixed-width fields.
std::optional<int32_t> digitsValue(std::string_view text);

// The integer rule of the reference tables: an optional single '+' or '-', one or more digits and
// nothing else, within the signed 32-bit range; anything else is no value.
std::optional<int32_t> parseTableInteger(std::string_view text);

// Decimal text of a number ("%d" / "%u" / 64-bit), no leading zeros.
std::string decimalText(int64_t number);

}  // namespace marrowby
