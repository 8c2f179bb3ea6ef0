#include "model/Record.h"

#include <utility>

namespace marrowby {

const std::string* Record::findValue(std::string_view name) const { return values.find(name); }

std::string* Record::findValue(std::string_view name) { return values.find(name); }

std::string& Record::ensureValue(std::string_view name) { return values.ensure(name); }

void Record::setValue(std::string_view name, std::string_view text) {
  values.ensure(name).assign(text);
}

bool Record::insertValue(std::string_view name, std::string_view text) {
  bool created = false;
  std::string& value = values.ensure(name, &created);
  if (created) value.assign(text);
  return created;
}

std::string_view Record::valueOr(std::string_view name, std::string_view fallback) const {
  const std::string* found = findValue(name);
  return found ? std::string_view(*found) : fallback;
}

const TextList* Record::findArray(std::string_view name) const { return arrays.find(name); }

TextList* Record::findArray(std::string_view name) { return arrays.find(name); }

TextList& Record::ensureArray(std::string_view name) { return arrays.ensure(name); }

void Record::setArray(std::string_view name, TextList list) { ensureArray(name) = std::move(list); }

void Record::appendToArray(std::string_view name, std::string_view text) {
  ensureArray(name).emplace_back(text);
}

}  // namespace marrowby
