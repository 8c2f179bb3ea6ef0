#include "host/input/RequestBuilder.h"

#include <algorithm>
#include <cctype>

#include "host/base/JsonEscapes.h"

namespace marrowby::host {

void RequestBuilder::appendString(std::string_view text) {
  text_ += '"';
  const char* run = text.data();
  const char* const end = run + text.size();
  for (const char* at = run; at != end; ++at) {
    const char escape = kJsonEscapes.escape[static_cast<unsigned char>(*at)];
    if (escape == 0) continue;
    text_.append(run, static_cast<std::size_t>(at - run));
    text_ += '\\';
    text_ += escape;
    if (escape == 'u') {
      static const char kHex[] = "0123456789ABCDEF";
      const unsigned char c = static_cast<unsigned char>(*at);
      text_ += "00";
      text_ += kHex[c >> 4];
      text_ += kHex[c & 0xF];
    }
    run = at + 1;
  }
  text_.append(run, static_cast<std::size_t>(end - run));
  text_ += '"';
}

RequestBuilder::RequestBuilder(const CsvLayout& layout, bool applySchema) : layout_(layout), applySchema_(applySchema) {
  for (const CsvColumn& column : layout_.columns()) {
    int id = -1;
    if (column.kind == CsvColumn::Kind::ArrayElement || column.kind == CsvColumn::Kind::ArrayJoined) {
      const auto found = std::find(arrayNames_.begin(), arrayNames_.end(), std::string_view(column.item));
      id = static_cast<int>(found - arrayNames_.begin());
      if (found == arrayNames_.end()) arrayNames_.emplace_back(column.item);
    }
    columnArray_.push_back(id);
  }
}

const std::vector<RequestBuilder::FieldPlace>& RequestBuilder::placesOf(const ModeInputRules& rules) {
  for (const auto& [known, places] : places_) {
    if (known == &rules) return places;
  }
  std::vector<FieldPlace> places;
  const std::vector<CsvColumn>& columns = layout_.columns();
  for (const ModeInputRules::Field& field : rules.fields) {
    FieldPlace place;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].kind == CsvColumn::Kind::Scalar && columns[c].item == field.name) place.scalarColumn = static_cast<int>(c);
    }
    const auto array = std::find(arrayNames_.begin(), arrayNames_.end(), std::string_view(field.name));
    if (array != arrayNames_.end()) place.arrayId = static_cast<int>(array - arrayNames_.begin());
    places.push_back(place);
  }
  places_.emplace_back(&rules, std::move(places));
  return places_.back().second;
}

void RequestBuilder::start(std::string_view mode, std::string_view spellId, const ModeInputRules* rules) {
  rules_ = rules;
  fieldPlaces_ = rules != nullptr ? &placesOf(*rules) : nullptr;
  missing_ = 0;
  firstRow_ = true;
  text_.assign("{\"Group\":");
  appendString(mode);
  text_ += ",\"Spell\":{\"Id\":";
  appendString(spellId);
  text_ += ",\"Episodes\":[";
}

RequestBuilder::Array& RequestBuilder::array(int id) {
  for (std::size_t a = 0; a < arrayCount_; ++a) {
    if (arrays_[a].id == id) return arrays_[a];
  }
  if (arrayCount_ == arrays_.size()) arrays_.emplace_back();
  Array& added = arrays_[arrayCount_++];
  added.id = id;
  added.elements.clear();
  return added;
}

std::string& RequestBuilder::ownText() {
  if (ownCount_ == ownTexts_.size()) ownTexts_.emplace_back();
  return ownTexts_[ownCount_++];
}

void RequestBuilder::addRow(const std::string_view* cells, std::size_t count) {
  id_ = std::string_view();
  hasId_ = false;
  defaulted_.clear();
  scalars_.clear();
  arrayCount_ = 0;
  ownCount_ = 0;
  const std::vector<CsvColumn>& columns = layout_.columns();
  for (std::size_t c = 0; c < columns.size() && c < count; ++c) {
    const CsvColumn& column = columns[c];
    const std::string_view cell = cells[c];
    if (cell.empty()) continue;
    switch (column.kind) {
      case CsvColumn::Kind::SpellId:
      case CsvColumn::Kind::Group:
      case CsvColumn::Kind::Ignored:
        break;
      case CsvColumn::Kind::EpisodeId:
        id_ = cell;
        hasId_ = true;
        break;
      case CsvColumn::Kind::Scalar: {
        char digits[8];
        if (column.date && rewriteDate(cell, layout_.dateOrder(), digits)) {
          std::string& own = ownText();
          own.assign(digits, sizeof digits);
          scalars_.push_back(Scalar{static_cast<int>(c), column.item, own});
        } else {
          scalars_.push_back(Scalar{static_cast<int>(c), column.item, cell});
        }
        break;
      }
      case CsvColumn::Kind::ArrayElement: {
        std::vector<std::string_view>& elements = array(columnArray_[c]).elements;
        if (elements.size() <= column.index) elements.resize(column.index + 1);
        elements[column.index] = cell;
        break;
      }
      case CsvColumn::Kind::ArrayJoined: {
        std::vector<std::string_view>& elements = array(columnArray_[c]).elements;
        elements.clear();
        std::size_t start = 0;
        for (;;) {
          const std::size_t end = cell.find(';', start);
          elements.push_back(cell.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
          if (end == std::string_view::npos) break;
          start = end + 1;
        }
        break;
      }
    }
  }
  // Empty elements after the last non-empty one carry no position and are dropped; a list whose
  // cells were all empty is absent, like an empty scalar cell.
  std::size_t kept = 0;
  for (std::size_t a = 0; a < arrayCount_; ++a) {
    std::vector<std::string_view>& elements = arrays_[a].elements;
    while (!elements.empty() && elements.back().empty()) elements.pop_back();
    if (elements.empty()) continue;
    if (kept != a) std::swap(arrays_[kept], arrays_[a]);
    ++kept;
  }
  arrayCount_ = kept;
  if (rules_ != nullptr && applyRules()) ++missing_;

  text_ += firstRow_ ? "{" : ",{";
  firstRow_ = false;
  bool first = true;
  auto key = [this, &first](std::string_view name) {
    if (!first) text_ += ',';
    first = false;
    appendString(name);
    text_ += ':';
  };
  if (hasId_) {
    key("Id");
    appendString(id_);
  }
  for (const Scalar& scalar : scalars_) {
    key(scalar.name);
    appendString(scalar.value);
  }
  for (std::size_t a = 0; a < arrayCount_; ++a) {
    key(arrayNames_[static_cast<std::size_t>(arrays_[a].id)]);
    text_ += '[';
    bool firstElement = true;
    for (const std::string_view element : arrays_[a].elements) {
      if (!firstElement) text_ += ',';
      firstElement = false;
      appendString(element);
    }
    text_ += ']';
  }
  text_ += '}';
}

bool RequestBuilder::applyRules() {
  auto upper = [this](std::string_view text) {
    std::string& own = ownText();
    own.assign(text);
    for (char& c : own) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::string_view(own);
  };
  bool missing = false;
  const std::vector<ModeInputRules::Field>& fields = rules_->fields;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const ModeInputRules::Field& field = fields[f];
    const FieldPlace& place = (*fieldPlaces_)[f];
    if (field.name == "Id") {
      if (field.required && !hasId_) missing = true;
      continue;
    }
    if (field.isArray) {
      Array* found = nullptr;
      for (std::size_t a = 0; a < arrayCount_ && place.arrayId >= 0; ++a) {
        if (arrays_[a].id == place.arrayId) {
          found = &arrays_[a];
          break;
        }
      }
      if (field.required) {
        std::size_t filled = 0;
        if (found != nullptr) {
          for (const std::string_view element : found->elements) filled += element.empty() ? 0 : 1;
        }
        if (filled < field.requiredLimit) missing = true;
      }
      if (applySchema_ && found != nullptr && field.uppercase) {
        for (std::string_view& element : found->elements) element = upper(element);
      }
      continue;
    }
    std::string_view* value = nullptr;
    for (Scalar& scalar : scalars_) {
      if (scalar.column == place.scalarColumn && scalar.column >= 0) {
        value = &scalar.value;
        break;
      }
    }
    if (field.required && value == nullptr) missing = true;
    if (!applySchema_) continue;
    if (value == nullptr && field.defaultValue != nullptr) {
      scalars_.push_back(Scalar{-1, field.name, *field.defaultValue});
      if (!defaulted_.empty()) defaulted_ += ';';
      defaulted_ += field.name;
      value = &scalars_.back().value;
    }
    if (value != nullptr && field.uppercase) *value = upper(*value);
  }
  return missing;
}

const char* RequestBuilder::finish() {
  text_ += "]}}";
  return text_.c_str();
}

}  // namespace marrowby::host
