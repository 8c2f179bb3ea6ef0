#pragma once
// SHA-256 digests, as sha256sum writes them (64 lower-case hexadecimal digits), by libcrypto.

#include <string>
#include <string_view>

#include "host/base/Status.h"

namespace marrowby::host {

// The digest of bytes.
std::string sha256Hex(std::string_view bytes);

// The digest of a file's contents; an error names the file and the system's reason.
Result<std::string> sha256HexOfFile(const std::string& path);

}  // namespace marrowby::host
