#pragma once
// Turns the bytes of an input in another encoding (UTF-16 of either byte order, Windows-1252,
// Latin-1) into UTF-8, through the system's iconv, piece by piece as the input is read. A unit
// that the encoding does not define (an unpaired UTF-16 surrogate, one of the five bytes that
// Windows-1252 leaves unassigned) becomes U+FFFD and is counted.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/base/Status.h"

namespace marrowby::host {

// The encoding of an input, as named on the command line or told by its byte order mark.
enum class InputEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian, Windows1252, Latin1 };

// The encoding a name gives ("utf-8", "cp1252", "latin1", in any case; also "windows-1252",
// "iso-8859-1", "utf8"), or an error that lists them.
Result<InputEncoding> encodingNamed(const std::string& name);
// The name messages use ("UTF-16LE", "cp1252").
const char* encodingName(InputEncoding encoding);

class TextDecoder {
 public:
  // REQUIRES: encoding is not Utf8.
  explicit TextDecoder(InputEncoding encoding);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // Decodes from in (inLength bytes) into out (room bytes) and returns the bytes written; used
  // is set to the input bytes taken. A unit cut at the end of in is left for the next call,
  // unless atEnd, when it is replaced too. Stops when out cannot take the next character.
  std::size_t decode(const char* in, std::size_t inLength, std::size_t& used, char* out, std::size_t room,
                     bool atEnd);
  // Units replaced with U+FFFD so far.
  std::uint64_t replaced() const { return replaced_; }
  InputEncoding encoding() const { return encoding_; }

 private:
  InputEncoding encoding_;
  void* state_;  // the iconv descriptor
  std::uint64_t replaced_ = 0;
};

}  // namespace marrowby::host
