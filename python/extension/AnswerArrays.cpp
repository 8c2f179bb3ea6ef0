#include "AnswerArrays.h"

#include <stdexcept>

namespace py = pybind11;

namespace marrowby::python {

namespace {

// Enough for every HRG, flag and code of a year's activity; beyond it texts are made each time.
constexpr std::size_t kCachedTexts = 1 << 16;

PyObject* newText(const std::string& text) {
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
  for (auto& entry : made_) Py_DECREF(entry.second);
}

PyObject* AnswerArrays::TextCache::make(const std::string& text) {
  if (!enabled_) return newText(text);
  auto found = made_.find(text);
  if (found != made_.end()) {
    Py_INCREF(found->second);
    return found->second;
  }
  PyObject* object = newText(text);
  if (made_.size() < kCachedTexts) {
    Py_INCREF(object);
    made_.emplace(text, object);
  }
  return object;
}

py::array AnswerArrays::block(std::size_t columns, std::size_t rows) {
  return py::module_::import("numpy").attr("empty")(py::make_tuple(columns, rows),
                                                     py::arg("dtype") = "object");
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

void AnswerArrays::Column::set(std::size_t row, PyObject* value) {
  PyObject* old = slots[row];
  slots[row] = value;
  Py_XDECREF(old);
}

AnswerArrays::AnswerArrays(const AnswerShape& shape, std::size_t episodes, std::size_t spells)
    : shape_(shape), episodeSuccess_(episodes), spellSuccess_(spells) {
  // Texts of the output fields repeat; identifiers and error lists do not.
  std::vector<std::string> names = {"SpellId", "Id"};
  for (const AnswerShape::Field& field : shape.episodeFields) names.push_back(field.name);
  names.insert(names.end(), {"Errors", "SpellErrors"});
  addColumns(episodeColumns_, episodeBlock_, episodes, names, 2, 2 + shape.episodeFields.size());
  names = {"SpellId"};
  for (const AnswerShape::Field& field : shape.spellFields) names.push_back(field.name);
  names.push_back("Errors");
  addColumns(spellColumns_, spellBlock_, spells, names, 1, 1 + shape.spellFields.size());
  const char* keys[] = {"Field", "Message", "Value", "Index", "Section"};
  for (std::size_t i = 0; i < 5; ++i) {
    keys_[i] = py::reinterpret_steal<py::object>(checked(PyUnicode_InternFromString(keys[i])));
  }
}

AnswerArrays::~AnswerArrays() = default;

PyObject* AnswerArrays::valueObject(const AnswerValue& value, TextCache& cache) {
  switch (value.kind) {
    case AnswerValue::Kind::Absent:
      Py_INCREF(Py_None);
      return Py_None;
    case AnswerValue::Kind::Text:
      return cache.make(value.text);
    case AnswerValue::Kind::List: {
      py::list list(value.list.size());
      for (std::size_t i = 0; i < value.list.size(); ++i) {
        PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), cache.make(value.list[i]));
      }
      return list.release().ptr();
    }
  }
  return nullptr;
}

PyObject* AnswerArrays::errorsObject(const std::vector<AnswerError>& errors) {
  if (errors.empty()) return checked(PyList_New(0));
  py::list list(errors.size());
  for (std::size_t i = 0; i < errors.size(); ++i) {
    const AnswerError& error = errors[i];
    py::dict entry;
    const std::string* texts[] = {&error.field, &error.message, &error.value, &error.index};
    for (std::size_t k = 0; k < 4; ++k) {
      entry[keys_[k]] = py::reinterpret_steal<py::object>(errorTexts_.make(*texts[k]));
    }
    if (error.section) entry[keys_[4]] = py::reinterpret_steal<py::object>(errorTexts_.make(*error.section));
    PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i), entry.release().ptr());
  }
  return list.release().ptr();
}

void AnswerArrays::add(const AnswerChunk& chunk) {
  const auto& spells = chunk.answers.spells();
  const auto& episodes = chunk.answers.episodes();
  if (spellsDone_ + spells.size() > static_cast<std::size_t>(spellSuccess_.size()) ||
      episodesDone_ + episodes.size() > static_cast<std::size_t>(episodeSuccess_.size())) {
    throw std::runtime_error("the answers hold more records than were sent");
  }
  auto spellSuccess = spellSuccess_.mutable_unchecked<1>();
  auto episodeSuccess = episodeSuccess_.mutable_unchecked<1>();
  const std::size_t fields = shape_.episodeFields.size();
  std::vector<py::object> spellIds;
  spellIds.reserve(spells.size());
  for (std::size_t s = 0; s < spells.size(); ++s) {
    const AnswerRecord& spell = spells[s];
    const std::size_t row = spellsDone_ + s;
    spellIds.push_back(spell.id ? py::reinterpret_steal<py::object>(newText(*spell.id)) : py::none());
    spellColumns_[0]->set(row, spellIds.back().inc_ref().ptr());
    spellSuccess(row) = spell.success;
    for (std::size_t f = 0; f < shape_.spellFields.size(); ++f) {
      if (spell.fields[f].kind == AnswerValue::Kind::Absent) continue;  // None already
      Column& column = *spellColumns_[1 + f];
      column.set(row, valueObject(spell.fields[f], column.cache));
    }
    spellColumns_.back()->set(row, errorsObject(spell.errors));
  }
  for (std::size_t e = 0; e < episodes.size(); ++e) {
    const AnswerColumns::Episode& episode = episodes[e];
    const AnswerRecord& record = episode.record;
    const std::size_t row = episodesDone_ + e;
    episodeColumns_[0]->set(row, spellIds[episode.spell].inc_ref().ptr());
    if (record.id) episodeColumns_[1]->set(row, newText(*record.id));
    episodeSuccess(row) = record.success;
    for (std::size_t f = 0; f < fields; ++f) {
      if (record.fields[f].kind == AnswerValue::Kind::Absent) continue;  // None already
      Column& column = *episodeColumns_[2 + f];
      column.set(row, valueObject(record.fields[f], column.cache));
    }
    episodeColumns_[2 + fields]->set(row, errorsObject(record.errors));
    episodeColumns_[3 + fields]->set(row, errorsObject(spells[episode.spell].errors));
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

py::tuple AnswerArrays::episodeColumns() const {
  return columnsOf(episodeColumns_, episodeBlock_, episodeSuccess_);
}

py::tuple AnswerArrays::spellColumns() const {
  return columnsOf(spellColumns_, spellBlock_, spellSuccess_);
}

}  // namespace marrowby::python
