#include "AnswerArrays.h"

#include <cstring>
#include <stdexcept>

namespace py = pybind11;

namespace marrowby::python {

namespace {

// Enough for every HRG, flag and code of a year's activity; beyond it texts are made each time.
constexpr std::size_t kCachedTexts = 1 << 16;

PyObject* newText(std::string_view text) {
  PyObject* object = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
  if (object == nullptr) throw py::error_already_set();
  return object;
}

PyObject* checked(PyObject* object) {
  if (object == nullptr) throw py::error_already_set();
  return object;
}

}  // namespace

AnswerArrays::TextCache::~TextCache() {
  for (Entry& entry : slots_) Py_XDECREF(entry.object);
}

void AnswerArrays::TextCache::grow() {
  std::vector<Entry> old(slots_.empty() ? 64 : slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (Entry& entry : old) {
    if (entry.object == nullptr) continue;
    std::size_t slot = entry.hash & mask;
    while (slots_[slot].object != nullptr) slot = (slot + 1) & mask;
    slots_[slot] = std::move(entry);
  }
}

PyObject* AnswerArrays::TextCache::make(std::string_view text, std::size_t hash) {
  if (!enabled_) return newText(text);
  if (slots_.empty()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  for (; slots_[slot].object != nullptr; slot = (slot + 1) & mask) {
    Entry& entry = slots_[slot];
    // Most lookups find their text: the length and hash decide before the bytes are compared.
    if (entry.hash == hash && entry.text.size() == text.size() &&
        std::memcmp(entry.text.data(), text.data(), text.size()) == 0) {
      Py_INCREF(entry.object);
      return entry.object;
    }
  }
  PyObject* object = newText(text);
  if (used_ < kCachedTexts) {
    Entry& entry = slots_[slot];
    entry.hash = hash;
    entry.text.assign(text);
    entry.object = object;
    Py_INCREF(object);
    if (++used_ * 2 > slots_.size()) grow();
  }
  return object;
}

py::array AnswerArrays::block(std::size_t columns, std::size_t rows) {
  // numpy starts an array of objects it allocates itself with null slots (not None): every slot
  // is then written once, by add() or, for a row no answer reached, when the columns are taken.
  return py::array(py::dtype("O"), std::vector<py::ssize_t>{static_cast<py::ssize_t>(columns),
                                                            static_cast<py::ssize_t>(rows)});
}

void AnswerArrays::putRow(const std::vector<std::unique_ptr<Column>>& columns, std::size_t first,
                          std::size_t row) {
  for (std::size_t f = 0; f < rowValues_.size(); ++f) {
    PyObject* value = rowValues_[f];
    if (value == nullptr) {
      Py_INCREF(Py_None);
      value = Py_None;
    }
    columns[first + f]->put(row, value);
    rowValues_[f] = nullptr;
  }
}

void AnswerArrays::addColumns(std::vector<std::unique_ptr<Column>>& into, py::array& block,
                              std::size_t rows, const std::vector<std::string>& names,
                              std::size_t firstCached, std::size_t endCached) {
  block = AnswerArrays::block(names.size(), rows);
  PyObject** slots = static_cast<PyObject**>(block.mutable_data());
  for (std::size_t i = 0; i < names.size(); ++i) {
    into.push_back(std::make_unique<Column>(names[i], slots + i * rows, i >= firstCached && i < endCached));
  }
}


AnswerArrays::AnswerArrays(const AnswerShape& shape, std::size_t episodes, std::size_t spells,
                           SentIds sent)
    : shape_(shape), sent_(std::move(sent)), episodeSuccess_(episodes), spellSuccess_(spells) {
  // Texts of the output fields repeat; identifiers and error lists do not.
  std::vector<std::string> names = {"SpellId", "Id"};
  for (const AnswerShape::Field& field : shape.episodeFields) names.push_back(field.name);
  if (shape.defaulted) names.push_back("Defaulted");
  names.insert(names.end(), {"Errors", "SpellErrors"});
  addColumns(episodeColumns_, episodeBlock_, episodes, names, 2,
             2 + shape.episodeFields.size() + (shape.defaulted ? 1 : 0));
  names = {"SpellId"};
  for (const AnswerShape::Field& field : shape.spellFields) names.push_back(field.name);
  names.push_back("Errors");
  addColumns(spellColumns_, spellBlock_, spells, names, 1, 1 + shape.spellFields.size());
  const char* keys[] = {"Field", "Message", "Value", "Index", "Section"};
  for (std::size_t i = 0; i < 5; ++i) {
    keys_[i] = py::reinterpret_steal<py::object>(checked(PyUnicode_InternFromString(keys[i])));
  }
}

AnswerArrays::~AnswerArrays() {
  // What a row held when making it failed part way.
  for (PyObject* value : rowValues_) Py_XDECREF(value);
}

PyObject* AnswerArrays::sentCell(const py::array& cells, std::size_t row) {
  // Looked up each time: the frame's arrays are the caller's, read only with the lock held.
  if (row >= static_cast<std::size_t>(cells.size())) return nullptr;
  return static_cast<PyObject* const*>(cells.data())[row];
}

PyObject* AnswerArrays::idObject(std::string_view text, PyObject* sent) {
  if (sent != nullptr && PyUnicode_CheckExact(sent) && PyUnicode_IS_COMPACT_ASCII(sent) &&
      static_cast<std::size_t>(PyUnicode_GET_LENGTH(sent)) == text.size() &&
      std::memcmp(PyUnicode_DATA(sent), text.data(), text.size()) == 0) {
    Py_INCREF(sent);
    return sent;
  }
  return newText(text);
}

PyObject* AnswerArrays::valueObject(const AnswerColumns& answers, const AnswerValue& value,
                                    TextCache& cache) {
  if (!value.isList) return cache.make(answers.text(value.text), value.text.hash);
  PyObject* list = checked(PyList_New(static_cast<Py_ssize_t>(value.count)));
  for (std::size_t i = 0; i < value.count; ++i) {
    const AnswerText& element = answers.texts()[value.first + i];
    PyObject* object = nullptr;
    try {
      object = cache.make(answers.text(element), element.hash);
    } catch (...) {
      Py_DECREF(list);
      throw;
    }
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), object);
  }
  return list;
}

PyObject* AnswerArrays::errorsObject(const AnswerColumns& answers, const AnswerRecord& record) {
  if (record.errorCount == 0) return checked(PyList_New(0));
  py::list list(record.errorCount);
  for (std::size_t i = 0; i < record.errorCount; ++i) {
    const AnswerError& error = answers.errors()[record.firstError + i];
    py::dict entry;
    const AnswerText* texts[] = {&error.field, &error.message, &error.value, &error.index};
    for (std::size_t k = 0; k < 4; ++k) {
      entry[keys_[k]] = py::reinterpret_steal<py::object>(
          errorTexts_.make(answers.text(*texts[k]), texts[k]->hash));
    }
    if (error.hasSection) {
      entry[keys_[4]] = py::reinterpret_steal<py::object>(
          errorTexts_.make(answers.text(error.section), error.section.hash));
    }
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), entry.release().ptr());
  }
  return list.release().ptr();
}

void AnswerArrays::add(const AnswerChunk& chunk) {
  const AnswerColumns& answers = chunk.answers;
  const auto& spells = answers.spells();
  const auto& episodes = answers.episodes();
  const auto& values = answers.values();
  if (spellsDone_ + spells.size() > static_cast<std::size_t>(spellSuccess_.size()) ||
      episodesDone_ + episodes.size() > static_cast<std::size_t>(episodeSuccess_.size())) {
    throw std::runtime_error("the answers hold more records than were sent");
  }
  auto spellSuccess = spellSuccess_.mutable_unchecked<1>();
  auto episodeSuccess = episodeSuccess_.mutable_unchecked<1>();
  const std::size_t fields = shape_.episodeFields.size();
  spellIds_.clear();
  for (std::size_t s = 0; s < spells.size(); ++s) {
    const AnswerRecord& spell = spells[s];
    const std::size_t row = spellsDone_ + s;
    PyObject* id = Py_None;
    if (spell.hasId) {
      PyObject* sent = nullptr;
      if (sent_.spells != nullptr && row < sent_.spells->size()) {
        sent = sentCell(sent_.spellIds, (*sent_.spells)[row].firstRow);
      }
      id = idObject(answers.text(spell.id), sent);
    } else {
      Py_INCREF(id);
    }
    spellColumns_[0]->put(row, id);  // the column keeps it alive for the episodes below
    spellIds_.push_back(id);
    spellSuccess(row) = spell.success;
    rowValues_.assign(shape_.spellFields.size(), nullptr);
    for (std::size_t v = spell.firstValue; v < spell.firstValue + spell.valueCount; ++v) {
      const std::uint32_t field = values[v].field;
      rowValues_[field] = valueObject(answers, values[v], spellColumns_[1 + field]->cache);
    }
    putRow(spellColumns_, 1, row);
    spellColumns_.back()->put(row, errorsObject(answers, spell));
  }
  for (std::size_t e = 0; e < episodes.size(); ++e) {
    const AnswerColumns::Episode& episode = episodes[e];
    const AnswerRecord& record = episode.record;
    const std::size_t row = episodesDone_ + e;
    PyObject* spellId = spellIds_[episode.spell];
    Py_INCREF(spellId);
    episodeColumns_[0]->put(row, spellId);
    PyObject* id = Py_None;
    if (record.hasId) {
      id = idObject(answers.text(record.id), sentCell(sent_.episodeIds, row));
    } else {
      Py_INCREF(id);
    }
    episodeColumns_[1]->put(row, id);
    episodeSuccess(row) = record.success;
    rowValues_.assign(fields, nullptr);
    for (std::size_t v = record.firstValue; v < record.firstValue + record.valueCount; ++v) {
      const std::uint32_t field = values[v].field;
      rowValues_[field] = valueObject(answers, values[v], episodeColumns_[2 + field]->cache);
    }
    putRow(episodeColumns_, 2, row);
    std::size_t at = 2 + fields;
    if (shape_.defaulted) {
      Column& defaulted = *episodeColumns_[at++];
      defaulted.put(row, defaulted.cache.make(answers.text(episode.defaulted), episode.defaulted.hash));
    }
    episodeColumns_[at]->put(row, errorsObject(answers, record));
    episodeColumns_[at + 1]->put(row, errorsObject(answers, spells[episode.spell]));
  }
  spellsDone_ += spells.size();
  episodesDone_ += episodes.size();
}

py::tuple AnswerArrays::columnsOf(const std::vector<std::unique_ptr<Column>>& columns,
                                  const py::array& block, const py::array_t<bool>& success) const {
  py::list names;
  for (const auto& column : columns) names.append(column->name);
  return py::make_tuple(names, block, success);
}

py::tuple AnswerArrays::episodeColumns() {
  for (std::size_t row = episodesDone_; row < static_cast<std::size_t>(episodeSuccess_.size()); ++row) {
    rowValues_.assign(episodeColumns_.size(), nullptr);
    putRow(episodeColumns_, 0, row);
  }
  return columnsOf(episodeColumns_, episodeBlock_, episodeSuccess_);
}

py::tuple AnswerArrays::spellColumns() {
  for (std::size_t row = spellsDone_; row < static_cast<std::size_t>(spellSuccess_.size()); ++row) {
    rowValues_.assign(spellColumns_.size(), nullptr);
    putRow(spellColumns_, 0, row);
  }
  return columnsOf(spellColumns_, spellBlock_, spellSuccess_);
}

}  // namespace marrowby::python
