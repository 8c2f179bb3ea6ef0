#include "host/serve/BearerToken.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>

#include "host/base/SystemError.h"

namespace marrowby::host {

namespace {

struct Digest {
  unsigned char bytes[EVP_MAX_MD_SIZE] = {};
};

Digest digestOf(std::string_view text) {
  Digest digest;
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest.bytes, &size, EVP_sha256(), nullptr);
  return digest;
}

bool isSchemeBearer(std::string_view scheme) {
  static constexpr std::string_view kBearer = "bearer";
  if (scheme.size() != kBearer.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = scheme[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kBearer[i]) return false;
  }
  return true;
}

}  // namespace

Result<std::string> readTokenFile(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return Status::Error("cannot read the token file " + path + ": " + reasonOf(errno));
  std::string token;
  char chunk[256];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0 && token.size() < (1u << 16)) {
    token.append(chunk, got);
  }
  const bool bad = std::ferror(in) != 0;
  const int why = errno;
  std::fclose(in);
  if (bad) return Status::Error("cannot read the token file " + path + ": " + reasonOf(why));
  if (!token.empty() && token.back() == '\n') {
    token.pop_back();
    if (!token.empty() && token.back() == '\r') token.pop_back();
  }
  if (token.empty()) return Status::Error("the token file " + path + " is empty");
  for (const char c : token) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) {
      return Status::Error("the token in " + path +
                           " holds a space, a control character or a non-ASCII byte, which an "
                           "Authorization header cannot carry");
    }
  }
  return token;
}

bool bearerMatches(std::string_view authorization, const std::string& token) {
  const std::size_t space = authorization.find(' ');
  if (space == std::string_view::npos || !isSchemeBearer(authorization.substr(0, space))) return false;
  std::string_view given = authorization.substr(space + 1);
  while (!given.empty() && given.front() == ' ') given.remove_prefix(1);
  while (!given.empty() && given.back() == ' ') given.remove_suffix(1);
  const Digest expected = digestOf(token);
  const Digest received = digestOf(given);
  return CRYPTO_memcmp(expected.bytes, received.bytes, 32) == 0;
}

}  // namespace marrowby::host
