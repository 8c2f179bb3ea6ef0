#include "FrameColumns.h"

#include <Python.h>
#include <datetime.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <algorithm>
#include <atomic>
#include <optional>
#include <set>
#include <thread>

#include <pybind11/numpy.h>

#include "FrameSpells.h"

namespace py = pybind11;

namespace marrowby::python {

namespace {

constexpr std::int64_t kMissingDate = std::numeric_limits<std::int64_t>::min();

// Why a value cannot be sent; the caller adds where it stands.
class ValueProblem : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void appendInteger(std::string& text, long long value) {
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%lld", value);
  text.append(digits, static_cast<std::size_t>(n));
}

void appendUnsigned(std::string& text, unsigned long long value) {
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%llu", value);
  text.append(digits, static_cast<std::size_t>(n));
}

// False for NaN (a missing value).
bool appendFloat(std::string& text, double value) {
  if (std::isnan(value)) return false;
  if (std::isinf(value)) throw ValueProblem("an infinite number cannot be sent");
  if (value == std::floor(value)) {
    // Exact for every integral double; "-0" is written "0".
    char digits[400];
    const int n = std::snprintf(digits, sizeof digits, "%.0f", value == 0 ? 0.0 : value);
    text.append(digits, static_cast<std::size_t>(n));
    return true;
  }
  // The shortest text that reads back as the same number, as Python's repr writes it.
  char* shortest = PyOS_double_to_string(value, 'r', 0, 0, nullptr);
  if (shortest == nullptr) throw py::error_already_set();
  text.append(shortest);
  PyMem_Free(shortest);
  return true;
}

void appendDate(std::string& text, long long year, unsigned month, unsigned day) {
  if (year < 0 || year > 9999) throw ValueProblem("the date lies outside the years 0 to 9999");
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%04lld%02u%02u", year, month, day);
  text.append(digits, static_cast<std::size_t>(n));
}

// Days since 1970-01-01 to the civil date (proleptic Gregorian calendar).
void appendDays(std::string& text, std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const unsigned day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  appendDate(text, yoe + era * 400 + (month <= 2 ? 1 : 0), month, day);
}

bool isList(py::handle value) {
  return PyList_Check(value.ptr()) || PyTuple_Check(value.ptr()) || py::isinstance<py::array>(value);
}

// Appends one scalar value; false when it is missing.
bool appendValue(std::string& text, py::handle value, const ValueRules& rules) {
  PyObject* object = value.ptr();
  if (PyUnicode_Check(object)) {
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(object, &size);
    if (utf8 == nullptr) {
      PyErr_Clear();
      throw ValueProblem("the text cannot be written as UTF-8");
    }
    text.append(utf8, static_cast<std::size_t>(size));
    return size > 0;
  }
  if (object == Py_None) return false;
  if (PyBool_Check(object)) {
    throw ValueProblem("True/False cannot be sent: no field is a truth value (give the code, "
                       "such as \"1\")");
  }
  if (PyFloat_Check(object)) return appendFloat(text, PyFloat_AS_DOUBLE(object));
  if (PyLong_Check(object)) {
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(object, &overflow);
    if (overflow == 0) {
      appendInteger(text, number);
    } else {
      text += py::str(value).cast<std::string>();
    }
    return true;
  }
  for (const py::object& missing : rules.missing) {
    if (object == missing.ptr()) return false;
  }
  if (PyDate_Check(object)) {
    appendDate(text, PyDateTime_GET_YEAR(object), PyDateTime_GET_MONTH(object),
               PyDateTime_GET_DAY(object));
    return true;
  }
  if (isList(value)) throw ValueProblem("a list stands where a single value is expected");
  py::object converted;
  try {
    converted = rules.convertOther(value);
  } catch (py::error_already_set& error) {
    if (!error.matches(PyExc_ValueError) && !error.matches(PyExc_TypeError)) throw;
    throw ValueProblem(py::str(error.value()).cast<std::string>());
  }
  if (converted.is_none()) return false;
  const std::string converted_text = converted.cast<std::string>();
  text += converted_text;
  return !converted_text.empty();
}

std::string where(const std::string& column, std::size_t row, const ValueRules& rules) {
  return "column " + column + ", row " + rules.rowName(row) + ": ";
}

// An object column: texts, numbers, dates, missing values, and lists in a list field.
// REQUIRES: the column is a contiguous array of rows objects.
void readObjects(const FrameColumn& column, std::size_t rows, const ValueRules& rules,
                 const std::set<std::string>& frameNames, std::vector<TextColumn>& into) {
  PyObject* const* cells = static_cast<PyObject* const*>(column.values.data());
  TextColumn joined(column.name, rows);
  std::vector<TextColumn> numbered;
  std::string element;
  for (std::size_t row = 0; row < rows; ++row) {
    py::handle value(cells[row]);
    try {
      if (!isList(value)) {
        element.clear();
        if (appendValue(element, value, rules)) joined.append(element);
        joined.closeRow();
        continue;
      }
      if (!column.listField) {
        throw ValueProblem("holds a list, but " + column.name + " is not a list field");
      }
      joined.closeRow();
      const py::object elements = py::isinstance<py::array>(value)
                                      ? py::object(value.attr("tolist")())
                                      : py::reinterpret_borrow<py::object>(value);
      std::size_t position = 0;
      for (py::handle item : elements) {
        if (isList(item)) throw ValueProblem("a list inside a list cannot be sent");
        element.clear();
        appendValue(element, item, rules);
        if (numbered.size() <= position) {
          const std::string name = column.name + "_" + std::to_string(position + 1);
          if (frameNames.count(name)) {
            throw FrameError("column " + column.name + " holds lists, and the frame also has a column " +
                             name + ": give the list in one of the two forms");
          }
          numbered.emplace_back(name, rows);
        }
        TextColumn& target = numbered[position];
        target.padTo(row);
        target.append(element);
        target.closeRow();
        ++position;
      }
    } catch (const ValueProblem& problem) {
      throw FrameError(where(column.name, row, rules) + problem.what());
    }
  }
  into.push_back(std::move(joined));
  for (TextColumn& target : numbered) {
    target.padTo(rows);
    into.push_back(std::move(target));
  }
}

// An object column whose cells are all plain texts of ASCII characters, floats with integral values
// or NaN, or None, read without calling the interpreter: only the objects' own fields are read,
// so that several threads may read columns at once while the calling thread holds the
// interpreter lock (and so keeps every object alive and unchanged). False, with into left
// unfinished, when some cell needs the interpreter.
// REQUIRES: the column is a contiguous array of rows objects.
bool readPlainObjects(const FrameColumn& column, std::size_t rows, TextColumn& into) {
  PyObject* const* cells = static_cast<PyObject* const*>(column.values.data());
  for (std::size_t row = 0; row < rows; ++row) {
    PyObject* object = cells[row];
    if (Py_IS_TYPE(object, &PyUnicode_Type) && PyUnicode_IS_COMPACT_ASCII(object)) {
      into.append(std::string_view(static_cast<const char*>(PyUnicode_DATA(object)),
                                   static_cast<std::size_t>(PyUnicode_GET_LENGTH(object))));
    } else if (Py_IS_TYPE(object, &PyFloat_Type)) {
      const double value = PyFloat_AS_DOUBLE(object);
      if (!std::isnan(value)) {
        if (std::isinf(value) || value != std::floor(value) || std::fabs(value) > 1e18) return false;
        char digits[32];
        const int n = std::snprintf(digits, sizeof digits, "%.0f", value == 0 ? 0.0 : value);
        into.append(std::string_view(digits, static_cast<std::size_t>(n)));
      }
    } else if (object != Py_None) {
      return false;
    }
    into.closeRow();
  }
  return true;
}

template <typename Number>
const Number* numbers(const FrameColumn& column, std::size_t rows) {
  if (rows == 0) return nullptr;
  if (static_cast<std::size_t>(column.values.size()) != rows ||
      column.values.itemsize() != static_cast<py::ssize_t>(sizeof(Number)) ||
      column.values.strides(0) != static_cast<py::ssize_t>(sizeof(Number))) {
    throw FrameError("column " + column.name + " is not a contiguous array of " +
                     std::to_string(sizeof(Number) * 8) + "-bit numbers");
  }
  return static_cast<const Number*>(column.values.data());
}

}  // namespace

TextTable readFrameColumns(const std::vector<FrameColumn>& columns, std::size_t rows,
                           const ValueRules& rules, unsigned threads) {
  if (PyDateTimeAPI == nullptr) PyDateTime_IMPORT;
  std::set<std::string> frameNames;
  for (const FrameColumn& column : columns) frameNames.insert(column.name);
  for (const FrameColumn& column : columns) {
    if (column.kind == "object" && static_cast<std::size_t>(column.values.size()) != rows) {
      throw FrameError("column " + column.name + " has another length than the frame");
    }
    if (column.kind == "object" && rows > 0 &&
        column.values.strides(0) != static_cast<py::ssize_t>(sizeof(PyObject*))) {
      throw FrameError("column " + column.name + " is not a contiguous array of objects");
    }
  }

  // First the columns of plain texts, several at once; the others after, one by one.
  std::vector<std::optional<TextColumn>> plain(columns.size());
  {
    std::atomic<std::size_t> next{0};
    auto readSome = [&] {
      for (std::size_t i = next++; i < columns.size(); i = next++) {
        if (columns[i].kind != "object") continue;
        TextColumn column(columns[i].name, rows);
        if (readPlainObjects(columns[i], rows, column)) plain[i] = std::move(column);
      }
    };
    std::vector<std::thread> readers;
    for (unsigned t = 1; t < std::max(1u, threads) && t < columns.size(); ++t) readers.emplace_back(readSome);
    readSome();
    for (std::thread& reader : readers) reader.join();
  }

  TextTable table;
  table.rows = rows;
  std::string text;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const FrameColumn& column = columns[i];
    if (plain[i]) {
      table.columns.push_back(std::move(*plain[i]));
      continue;
    }
    if (column.kind == "object") {
      readObjects(column, rows, rules, frameNames, table.columns);
      continue;
    }
    TextColumn target(column.name, rows);
    // Kept alive while the mask pointer is in use.
    py::array_t<bool, py::array::c_style | py::array::forcecast> maskArray;
    const bool* mask = nullptr;
    if (!column.mask.is_none()) {
      maskArray = py::array_t<bool, py::array::c_style | py::array::forcecast>(column.mask);
      if (static_cast<std::size_t>(maskArray.size()) != rows) {
        throw FrameError("column " + column.name + " has a mask of another length");
      }
      mask = maskArray.data();
    }
    if (column.kind == "int" || column.kind == "uint" || column.kind == "date") {
      const std::int64_t* values = numbers<std::int64_t>(column, rows);
      for (std::size_t row = 0; row < rows; ++row) {
        const bool missing = (mask != nullptr && mask[row]) ||
                             (column.kind == "date" && values[row] == kMissingDate);
        if (!missing) {
          text.clear();
          try {
            if (column.kind == "int") {
              appendInteger(text, values[row]);
            } else if (column.kind == "uint") {
              appendUnsigned(text, static_cast<std::uint64_t>(values[row]));
            } else {
              appendDays(text, values[row]);
            }
          } catch (const ValueProblem& problem) {
            throw FrameError(where(column.name, row, rules) + problem.what());
          }
          target.append(text);
        }
        target.closeRow();
      }
    } else if (column.kind == "float") {
      const double* values = numbers<double>(column, rows);
      for (std::size_t row = 0; row < rows; ++row) {
        text.clear();
        try {
          if ((mask == nullptr || !mask[row]) && appendFloat(text, values[row])) target.append(text);
        } catch (const ValueProblem& problem) {
          throw FrameError(where(column.name, row, rules) + problem.what());
        }
        target.closeRow();
      }
    } else {
      throw FrameError("column " + column.name + " has values of a kind that cannot be sent (" +
                       column.kind + ")");
    }
    table.columns.push_back(std::move(target));
  }
  return table;
}

bool valueText(py::handle value, const ValueRules& rules, std::string& text) {
  if (PyDateTimeAPI == nullptr) PyDateTime_IMPORT;
  text.clear();
  try {
    return appendValue(text, value, rules);
  } catch (const ValueProblem& problem) {
    throw FrameError(problem.what());
  }
}

}  // namespace marrowby::python
