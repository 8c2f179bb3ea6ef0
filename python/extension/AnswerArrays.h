#pragma once
// Turns the answers, run by run as the grouping threads hand them over, into the columns of the
// episode and spell frames: numpy arrays of Python objects (texts, lists of texts, lists of error
// dicts, None for an absent field) and of bools for "Success".
// REQUIRES: the interpreter lock is held for every call.

#include <string>
#include <string_view>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "FrameGrouping.h"

namespace marrowby::python {

// The "SpellId" and "Id" cells of the frame that was sent, as its own objects: an answer's id
// that is the text of the cell it answers (as it is, unless the plug-in changed it) is given as
// that same text object rather than a new one. Each is a contiguous one-dimensional array of
// objects with a cell per row, or empty (the frame has no such column of objects).
// REQUIRES: spells (each spell's first row; null: none) outlives the arrays.
struct SentIds {
  pybind11::array spellIds;
  pybind11::array episodeIds;
  const std::vector<FrameSpell>* spells = nullptr;
};

class AnswerArrays {
 public:
  AnswerArrays(const AnswerShape& shape, std::size_t episodes, std::size_t spells, SentIds sent);
  ~AnswerArrays();
  AnswerArrays(const AnswerArrays&) = delete;
  AnswerArrays& operator=(const AnswerArrays&) = delete;

  // Adds the next run of answers. REQUIRES: runs come in spell order.
  void add(const AnswerChunk& chunk);

  // (names, block, success): the object columns as one two-dimensional array of objects, one
  // row of the block per column (so that a DataFrame takes it as one block, without a copy), and
  // "Success" apart. Episodes: "SpellId", "Id", the fields, "Defaulted" (when the shape has
  // it), "Errors", "SpellErrors"; spells: "SpellId", the fields, "Errors".
  // Rows that no answer reached are None throughout.
  pybind11::tuple episodeColumns();
  pybind11::tuple spellColumns();

 private:
  // Texts that repeat (HRGs, flags) are made once per column: an open-addressing table on the
  // hash the worker took, holding each text's bytes beside its object.
  class TextCache {
   public:
    explicit TextCache(bool enabled) : enabled_(enabled) {}
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;
    PyObject* make(std::string_view text, std::size_t hash);  // a new reference
   private:
    struct Entry {
      std::size_t hash = 0;
      std::string text;
      PyObject* object = nullptr;  // null: a free slot
    };
    void grow();
    bool enabled_;
    std::vector<Entry> slots_;  // a power of two, at most half full
    std::size_t used_ = 0;
  };
  struct Column {
    std::string name;
    PyObject** slots = nullptr;  // into the block, every slot null to begin with
    TextCache cache;
    Column(std::string columnName, PyObject** columnSlots, bool cached)
        : name(std::move(columnName)), slots(columnSlots), cache(cached) {}
    // Steals value. The block's memory is written, never read, until the frame takes it: a
    // read would map a page of zeros that the first write then has to replace, flushing the
    // other threads' address caches each time.
    // REQUIRES: each row's slot is put once.
    void put(std::size_t row, PyObject* value) { slots[row] = value; }
  };
  // The block of columns columns of rows objects, every slot null.
  static pybind11::array block(std::size_t columns, std::size_t rows);
  // Puts rowValues_ into the slots of row in the columns from first on, None for a null value,
  // and empties rowValues_ for the next row.
  void putRow(const std::vector<std::unique_ptr<Column>>& columns, std::size_t first, std::size_t row);
  void addColumns(std::vector<std::unique_ptr<Column>>& into, pybind11::array& block,
                  std::size_t rows, const std::vector<std::string>& names, std::size_t firstCached,
                  std::size_t endCached);
  pybind11::tuple columnsOf(const std::vector<std::unique_ptr<Column>>& columns,
                            const pybind11::array& block, const pybind11::array_t<bool>& success) const;

  // The cell of row row of cells (an array as SentIds holds), or null when there is none.
  static PyObject* sentCell(const pybind11::array& cells, std::size_t row);
  // A new reference to sent when it is a plain text of exactly those (ASCII) bytes, else to a
  // new text.
  static PyObject* idObject(std::string_view text, PyObject* sent);
  PyObject* valueObject(const AnswerColumns& answers, const AnswerValue& value, TextCache& cache);
  PyObject* errorsObject(const AnswerColumns& answers, const AnswerRecord& record);

  const AnswerShape& shape_;
  SentIds sent_;
  std::size_t episodesDone_ = 0;
  std::size_t spellsDone_ = 0;
  // Episode columns: SpellId, Id, fields..., Errors, SpellErrors; Success apart.
  pybind11::array episodeBlock_;
  std::vector<std::unique_ptr<Column>> episodeColumns_;
  pybind11::array_t<bool> episodeSuccess_;
  pybind11::array spellBlock_;
  std::vector<std::unique_ptr<Column>> spellColumns_;
  pybind11::array_t<bool> spellSuccess_;
  TextCache errorTexts_{true};
  std::vector<PyObject*> rowValues_;  // the values of the row being put, new references
  std::vector<PyObject*> spellIds_;  // of the run being added, borrowed from the spell column
  pybind11::object keys_[5];  // "Field", "Message", "Value", "Index", "Section"
};

}  // namespace marrowby::python
