#pragma once
// Turns the answers, run by run as the grouping threads hand them over, into the columns of the
// episode and spell frames: numpy arrays of Python objects (texts, lists of texts, lists of error
// dicts, None for an absent field) and of bools for "Success".
// REQUIRES: the interpreter lock is held for every call.

#include <string>
#include <unordered_map>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "FrameGrouping.h"

namespace marrowby::python {

class AnswerArrays {
 public:
  AnswerArrays(const AnswerShape& shape, std::size_t episodes, std::size_t spells);
  ~AnswerArrays();
  AnswerArrays(const AnswerArrays&) = delete;
  AnswerArrays& operator=(const AnswerArrays&) = delete;

  // Adds the next run of answers. REQUIRES: runs come in spell order.
  void add(const AnswerChunk& chunk);

  // Column name to array, in frame order ("SpellId", "Id", "Success", the fields, "Errors",
  // "SpellErrors" for episodes; "SpellId", "Success", the fields, "Errors" for spells).
  pybind11::list episodeColumns() const;
  pybind11::list spellColumns() const;

 private:
  // Texts that repeat (HRGs, flags) are made once per column.
  class TextCache {
   public:
    explicit TextCache(bool enabled) : enabled_(enabled) {}
    ~TextCache();
    PyObject* make(const std::string& text);  // a new reference
   private:
    bool enabled_;
    std::unordered_map<std::string, PyObject*> made_;
  };
  struct Column {
    std::string name;
    pybind11::array values;
    PyObject** slots = nullptr;
    TextCache cache;
    Column(std::string columnName, std::size_t rows, bool cached);
    void set(std::size_t row, PyObject* value);  // steals value
  };

  PyObject* valueObject(const AnswerValue& value, TextCache& cache);
  PyObject* errorsObject(const std::vector<AnswerError>& errors);

  const AnswerShape& shape_;
  std::size_t episodesDone_ = 0;
  std::size_t spellsDone_ = 0;
  // Episode columns: SpellId, Id, fields..., Errors, SpellErrors; Success apart.
  std::vector<std::unique_ptr<Column>> episodeColumns_;
  pybind11::array_t<bool> episodeSuccess_;
  std::vector<std::unique_ptr<Column>> spellColumns_;
  pybind11::array_t<bool> spellSuccess_;
  TextCache errorTexts_{true};
  pybind11::object keys_[5];  // "Field", "Message", "Value", "Index", "Section"
};

}  // namespace marrowby::python
