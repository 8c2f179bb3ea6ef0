#include "host/serve/WorkbenchPage.h"

#include <openssl/evp.h>

namespace marrowby::host {

namespace {

// The digest of text as a CSP source: 'sha256-BASE64'.
std::string hashSource(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(encoded, digest, static_cast<int>(size));
  return "'sha256-" + std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length)) + "'";
}

#include "host/serve/WorkbenchPageText.inc"

}  // namespace

WorkbenchPage::WorkbenchPage() {
  const std::string style = kStyle;
  const std::string script = kScript;
  policy_ = "default-src 'none'; style-src " + hashSource(style) + "; script-src " + hashSource(script) +
            "; connect-src 'self'; form-action 'none'; base-uri 'none'; "
            "frame-ancestors 'none'";
  html_ = std::string("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                      "<title>Marrowby workbench</title><style>") +
          style + "</style></head>\n<body>\n" + kBody + "\n<script>" + script + "</script>\n</body></html>\n";
}

}  // namespace marrowby::host
