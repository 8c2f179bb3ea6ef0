#pragma once
// The long-format outputs of "marrowby group": one CSV row per unbundled HRG (--unbundled) and
// one per error (--errors), for the spell and for each episode, ready to join with a price list
// or to count in a spreadsheet.

#include <string>

#include <rapidjson/document.h>

#include "host/input/CsvReader.h"

namespace marrowby::host {

// "SpellId,Id,Level,Position,HRG,Days" and "SpellId,Id,Level,Field,Index,Message,Value", each
// with a line feed, the cells separated by delimiter.
std::string unbundledHeader(char delimiter);
std::string errorsHeader(char delimiter);

// Appends the rows of one grouping answer: the spell's (Level "spell", an empty Id), then each
// episode's (Level "episode"). Position is the 0-based place of the element in its list; Days
// is the count after '*' of an element written "HRG*days", else empty. Either output may be null.
void appendLongRows(const rapidjson::Value& answer, std::string* unbundledRows,
                    std::string* errorRows, char delimiter, CsvCells cells = CsvCells::Guarded);

}  // namespace marrowby::host
