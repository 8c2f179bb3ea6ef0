#include "model/Record.h"

namespace marrowby {

const std::string* Record::findValue(std::string_view name) const {
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

std::string* Record::findValue(std::string_view name) {
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

std::string& Record::value(std::string_view name) {
  auto it = values.find(name);
  if (it != values.end()) return it->second;
  return values.emplace(std::string(name), std::string()).first->second;
}

void Record::setValue(std::string_view name, std::string_view text) { value(name).assign(text); }

bool Record::insertValue(std::string_view name, std::string_view text) {
  if (values.find(name) != values.end()) return false;
  values.emplace(std::string(name), std::string(text));
  return true;
}

std::string_view Record::valueOr(std::string_view name, std::string_view fallback) const {
  const std::string* found = findValue(name);
  return found ? std::string_view(*found) : fallback;
}

const TextList* Record::findArray(std::string_view name) const {
  auto it = arrays.find(name);
  return it == arrays.end() ? nullptr : &it->second;
}

TextList* Record::findArray(std::string_view name) {
  auto it = arrays.find(name);
  return it == arrays.end() ? nullptr : &it->second;
}

TextList& Record::array(std::string_view name) {
  auto it = arrays.find(name);
  if (it != arrays.end()) return it->second;
  return arrays.emplace(std::string(name), TextList()).first->second;
}

void Record::setArray(std::string_view name, TextList list) { array(name) = std::move(list); }

void Record::appendToArray(std::string_view name, std::string_view text) {
  array(name).emplace_back(text);
}

}  // namespace marrowby
