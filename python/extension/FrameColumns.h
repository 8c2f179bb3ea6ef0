#pragma once
// Reads the columns of a DataFrame into text columns, with the values as a DataFrame holds them:
// integers and integral floats become decimal texts ("34"), other finite floats their shortest
// form, dates eight digits (year, month, day), texts are taken as they are, and missing values
// (None, NaN, NA, NaT, an empty text) are absent cells. A list field's column may hold lists; they
// become numbered columns ("Diagnosis_1", ...) whose positions count as in a CSV file. Truth
// values are refused: no field of the plug-in is one.
// REQUIRES: the interpreter lock is held.

#include <functional>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "TextTable.h"

namespace marrowby::python {

// One column as the Python side hands it over.
struct FrameColumn {
  std::string name;
  // "object" (any Python values), "int" or "uint" (64-bit integers, with mask), "float", or
  // "date" (days since 1970-01-01 as 64-bit integers, the smallest value for a missing date).
  std::string kind;
  pybind11::array values;  // one-dimensional, contiguous
  pybind11::object mask;   // None, or a bool array: true where the value is missing
  bool listField = false;  // the schema says the field is a list
};

struct ValueRules {
  // Called for an object the converter does not know; returns a text, or None for a missing
  // value, or raises ValueError/TypeError saying why the value cannot be sent.
  pybind11::object convertOther;
  // Further objects that mean a missing value (pandas' NA and NaT).
  std::vector<pybind11::object> missing;
  std::function<std::string(std::size_t)> rowName;  // names a row for messages
};

// Throws FrameError (FrameSpells.h) naming the column and row of a value that cannot be sent.
// Columns of plain texts are read on up to threads threads at once.
TextTable readFrameColumns(const std::vector<FrameColumn>& columns, std::size_t rows,
                           const ValueRules& rules, unsigned threads);

// One value as a text, by the same rules (for requests given as dicts). False for a missing one.
// Throws FrameError with the reason.
bool valueText(pybind11::handle value, const ValueRules& rules, std::string& text);

}  // namespace marrowby::python
