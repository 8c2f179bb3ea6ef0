#pragma once
// The table key as a host hands it to the plug-in: read from a key file, and checked the way the
// plug-in's cipher needs it. The key itself never appears in a message.

#include <string>

#include "host/base/Status.h"

namespace marrowby::host {

// The contents of the key file at path, one trailing LF or CRLF dropped, checked with
// checkTableKey. The error names the file, never the key.
Result<std::string> readKeyFile(const std::string& path);

// Ok when key can reach the plug-in and open tables: 1 to 56 bytes without a zero byte (the
// plug-in takes its key through a setting, which ends at a zero byte). source names where the
// key came from for the message ("the key in k.txt").
Status checkTableKey(const std::string& key, const std::string& source);

}  // namespace marrowby::host
