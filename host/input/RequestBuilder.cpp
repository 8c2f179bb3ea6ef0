#include "host/input/RequestBuilder.h"

#include <cctype>

namespace marrowby::host {

namespace {

rapidjson::SizeType sizeOf(std::string_view text) { return static_cast<rapidjson::SizeType>(text.size()); }
// The writer takes no null text, which an empty view may hold.
const char* textOf(std::string_view text) { return text.empty() ? "" : text.data(); }

}  // namespace

void RequestBuilder::start(std::string_view mode, std::string_view spellId, const ModeInputRules* rules) {
  rules_ = rules;
  missing_ = 0;
  buffer_.Clear();
  writer_.Reset(buffer_);
  writer_.StartObject();
  writer_.Key("Group");
  writer_.String(textOf(mode), sizeOf(mode));
  writer_.Key("Spell");
  writer_.StartObject();
  writer_.Key("Id");
  writer_.String(textOf(spellId), sizeOf(spellId));
  writer_.Key("Episodes");
  writer_.StartArray();
}

RequestBuilder::Array& RequestBuilder::array(std::string_view name) {
  for (std::size_t a = 0; a < arrayCount_; ++a) {
    if (arrays_[a].name == name) return arrays_[a];
  }
  if (arrayCount_ == arrays_.size()) arrays_.emplace_back();
  Array& added = arrays_[arrayCount_++];
  added.name = name;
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
      case CsvColumn::Kind::Scalar:
        scalars_.emplace_back(column.item, cell);
        break;
      case CsvColumn::Kind::ArrayElement: {
        std::vector<std::string_view>& elements = array(column.item).elements;
        if (elements.size() <= column.index) elements.resize(column.index + 1);
        elements[column.index] = cell;
        break;
      }
      case CsvColumn::Kind::ArrayJoined: {
        std::vector<std::string_view>& elements = array(column.item).elements;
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

  writer_.StartObject();
  if (hasId_) {
    writer_.Key("Id");
    writer_.String(textOf(id_), sizeOf(id_));
  }
  for (const auto& [name, value] : scalars_) {
    writer_.Key(textOf(name), sizeOf(name));
    writer_.String(textOf(value), sizeOf(value));
  }
  for (std::size_t a = 0; a < arrayCount_; ++a) {
    writer_.Key(textOf(arrays_[a].name), sizeOf(arrays_[a].name));
    writer_.StartArray();
    for (const std::string_view element : arrays_[a].elements) writer_.String(textOf(element), sizeOf(element));
    writer_.EndArray();
  }
  writer_.EndObject();
}

bool RequestBuilder::applyRules() {
  auto upper = [this](std::string_view text) {
    std::string& own = ownText();
    own.assign(text);
    for (char& c : own) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::string_view(own);
  };
  bool missing = false;
  for (const ModeInputRules::Field& field : rules_->fields) {
    if (field.name == "Id") {
      if (field.required && !hasId_) missing = true;
      continue;
    }
    if (field.isArray) {
      Array* found = nullptr;
      for (std::size_t a = 0; a < arrayCount_; ++a) {
        if (arrays_[a].name == field.name) {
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
    for (auto& [name, text] : scalars_) {
      if (name == field.name) {
        value = &text;
        break;
      }
    }
    if (field.required && value == nullptr) missing = true;
    if (!applySchema_) continue;
    if (value == nullptr && field.defaultValue != nullptr) {
      scalars_.emplace_back(field.name, *field.defaultValue);
      value = &scalars_.back().second;
    }
    if (value != nullptr && field.uppercase) *value = upper(*value);
  }
  return missing;
}

const char* RequestBuilder::finish() {
  writer_.EndArray();
  writer_.EndObject();
  writer_.EndObject();
  return buffer_.GetString();
}

}  // namespace marrowby::host
