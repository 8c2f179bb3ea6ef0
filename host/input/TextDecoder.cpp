#include "host/input/TextDecoder.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include <iconv.h>

namespace marrowby::host {

namespace {

const char* iconvName(InputEncoding encoding) {
  switch (encoding) {
    case InputEncoding::Utf16LittleEndian: return "UTF-16LE";
    case InputEncoding::Utf16BigEndian: return "UTF-16BE";
    case InputEncoding::Windows1252: return "CP1252";
    case InputEncoding::Latin1: return "ISO-8859-1";
    case InputEncoding::Utf8: break;
  }
  return "UTF-8";
}

// The bytes of one unit of the encoding, skipped when it cannot be decoded.
std::size_t unitBytes(InputEncoding encoding) {
  return encoding == InputEncoding::Utf16LittleEndian || encoding == InputEncoding::Utf16BigEndian ? 2 : 1;
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

Result<InputEncoding> encodingNamed(const std::string& name) {
  std::string key;
  for (const char c : name) {
    if (c != '-' && c != '_') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (key == "utf8") return InputEncoding::Utf8;
  if (key == "cp1252" || key == "windows1252") return InputEncoding::Windows1252;
  if (key == "latin1" || key == "iso88591") return InputEncoding::Latin1;
  return Status::Error("--encoding takes utf-8, cp1252 or latin1 (a UTF-16 file is known by its byte order mark), not '" +
                       name + "'");
}

const char* encodingName(InputEncoding encoding) {
  switch (encoding) {
    case InputEncoding::Utf16LittleEndian: return "UTF-16LE";
    case InputEncoding::Utf16BigEndian: return "UTF-16BE";
    case InputEncoding::Windows1252: return "cp1252";
    case InputEncoding::Latin1: return "latin1";
    case InputEncoding::Utf8: break;
  }
  return "UTF-8";
}

TextDecoder::TextDecoder(InputEncoding encoding)
    : encoding_(encoding), state_(reinterpret_cast<void*>(iconv_open("UTF-8", iconvName(encoding)))) {}

TextDecoder::~TextDecoder() {
  if (state_ != reinterpret_cast<void*>(-1)) iconv_close(reinterpret_cast<iconv_t>(state_));
}

std::size_t TextDecoder::decode(const char* in, std::size_t inLength, std::size_t& used, char* out,
                                std::size_t room, bool atEnd) {
  char* input = const_cast<char*>(in);
  std::size_t inLeft = inLength;
  char* output = out;
  std::size_t outLeft = room;
  const auto descriptor = reinterpret_cast<iconv_t>(state_);
  const std::size_t unit = unitBytes(encoding_);
  while (inLeft > 0) {
    if (descriptor == reinterpret_cast<iconv_t>(-1)) {
      errno = EILSEQ;  // the system has no such conversion: every unit is undecodable
    } else if (iconv(descriptor, &input, &inLeft, &output, &outLeft) != static_cast<std::size_t>(-1)) {
      break;
    }
    if (errno == E2BIG) break;
    if (errno == EINVAL && !atEnd) break;  // a unit cut at the end: it comes whole next time
    // An undecodable unit (or one cut at the very end) becomes U+FFFD.
    if (outLeft < 3) break;
    std::memcpy(output, kReplacement, 3);
    output += 3;
    outLeft -= 3;
    const std::size_t skip = inLeft < unit ? inLeft : unit;
    input += skip;
    inLeft -= skip;
    ++replaced_;
  }
  used = inLength - inLeft;
  return room - outLeft;
}

}  // namespace marrowby::host
