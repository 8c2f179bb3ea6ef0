#include "host/input/RequestBuilder.h"

#include <cctype>

namespace marrowby::host {

namespace {

// How each byte goes into a JSON string: 0 as it is, else the letter of its short escape, or 'u'
// for \u00XX.
struct Escapes {
  char escape[256] = {};
  constexpr Escapes() {
    for (int c = 0; c < 0x20; ++c) escape[c] = 'u';
    escape[0x08] = 'b';
    escape[0x09] = 't';
    escape[0x0A] = 'n';
    escape[0x0C] = 'f';
    escape[0x0D] = 'r';
    escape[static_cast<unsigned char>('"')] = '"';
    escape[static_cast<unsigned char>('\\')] = '\\';
  }
};
constexpr Escapes kEscapes;

}  // namespace

void RequestBuilder::appendString(std::string_view text) {
  text_ += '"';
  const char* run = text.data();
  const char* const end = run + text.size();
  for (const char* at = run; at != end; ++at) {
    const char escape = kEscapes.escape[static_cast<unsigned char>(*at)];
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

void RequestBuilder::start(std::string_view mode, std::string_view spellId, const ModeInputRules* rules) {
  rules_ = rules;
  missing_ = 0;
  firstRow_ = true;
  text_.assign("{\"Group\":");
  appendString(mode);
  text_ += ",\"Spell\":{\"Id\":";
  appendString(spellId);
  text_ += ",\"Episodes\":[";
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
  for (const auto& [name, value] : scalars_) {
    key(name);
    appendString(value);
  }
  for (std::size_t a = 0; a < arrayCount_; ++a) {
    key(arrays_[a].name);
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
  text_ += "]}}";
  return text_.c_str();
}

}  // namespace marrowby::host
