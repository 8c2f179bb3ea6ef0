#pragma once
// Dates as extracts write them, rewritten as the eight digits (year, month, day) that every date
// field takes. A cell is rewritten only when it has one of the accepted shapes exactly and names
// a month 1 to 12 and a day 1 to 31; any other cell is sent as written, so that the plug-in
// reports it as it reports any invalid date.
//   2020-04-01, 2020-04-01 00:00:00, 2020-04-01T00:00:00   always (the time of day is dropped)
//   01/04/2020, 1/4/2020 (optionally with " hh:mm" or " hh:mm:ss")   with a DateOrder only

#include <string_view>

#include "host/plugin/PluginSchema.h"

namespace marrowby::host {

// The order of day and month in dates written with slashes (--date-format dmy or mdy).
enum class DateOrder { Unknown, DayFirst, MonthFirst };

enum class DateShape { Other, Dashed, Slashed };

// Whether the field holds a date: the schema marks it ("date"), or its values are days all the
// same (the critical-care period's start and discharge).
bool holdsDate(const SchemaField& field);

// The shape of a cell, judged as rewriteDate() judges it (a slashed cell counts whatever the
// order of its parts).
DateShape dateShape(std::string_view cell);

// Writes the eight digits of the cell into digits and returns true when the cell is a date of
// an accepted shape; order tells how slashed dates are read (Unknown: they are not).
bool rewriteDate(std::string_view cell, DateOrder order, char digits[8]);

}  // namespace marrowby::host
