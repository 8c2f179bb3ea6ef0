#pragma once
// The table key as a host hands it to the plug-in: read from a key file, and checked the way the
// plug-in's cipher needs it. The key itself never appears in a message, and no copy of it is left
// behind by the reading.

#include <string>
#include <string_view>

#include "host/base/SecretText.h"
#include "host/base/Status.h"

namespace marrowby::host {

// The contents of the key file at path, one trailing LF or CRLF dropped, checked with
// checkTableKey. The file is read without a stream buffer, and every buffer of the reading is
// wiped. The error names the file, never the key.
Result<SecretText> readKeyFile(const std::string& path);

// Ok when key can open tables through every way of handing it to the plug-in: 1 to 56 bytes
// without a zero byte (the MARROWBY_TABLE_KEY setting ends at a zero byte, so tables enciphered
// with such a key could not be opened through it). source names where the key came from for the
// message ("the key in k.txt").
Status checkTableKey(std::string_view key, const std::string& source);

}  // namespace marrowby::host
