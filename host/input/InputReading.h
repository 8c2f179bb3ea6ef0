#pragma once
// How a command reads the bytes and the dates of its input (--encoding, --date-format), taken
// from the options' texts alike by every command that reads input, and what the reading made of
// bytes that the encoding does not define.

#include <string>
#include <vector>

#include "host/base/Status.h"
#include "host/input/DateCells.h"
#include "host/input/LineReader.h"
#include "host/input/TextDecoder.h"

namespace marrowby::host {

struct InputReading {
  DateOrder dateOrder = DateOrder::Unknown;      // of CSV dates written with slashes
  InputEncoding encoding = InputEncoding::Utf8;  // of an input without a UTF-16 byte order mark
};

// The reading that the options' texts name (empty: not given); csvInput tells whether the input
// is CSV, the only input whose dates are rewritten. An error is a sentence naming the option.
Result<InputReading> inputReadingOf(const std::string& dateFormat, const std::string& encoding,
                                    bool csvInput);

// One sentence for each kind of byte that lines read as it was not: lines holding bytes that are
// not UTF-8, units that the encoding does not define. Empty when all was read.
std::vector<std::string> encodingNotes(const LineReader& lines);

}  // namespace marrowby::host
