#pragma once
// The bearer token that guards a server's calls: read from a file, and checked against a request's
// Authorization header in time that does not depend on how much of it matches. The token itself
// never appears in a message.

#include <string>
#include <string_view>

#include "host/base/Status.h"

namespace marrowby::host {

// The token in the file at path, one trailing LF or CRLF dropped. Refused when empty or when it
// holds bytes an Authorization header cannot carry (controls, spaces, non-ASCII); the message names
// the file, never the token.
Result<std::string> readTokenFile(const std::string& path);

// True when authorization, the value of an Authorization header, is "Bearer " followed by token
// (the scheme in any case). The comparison takes the same time whatever the bytes are, and
// compares digests so that it does not tell the token's length either.
bool bearerMatches(std::string_view authorization, const std::string& token);

}  // namespace marrowby::host
