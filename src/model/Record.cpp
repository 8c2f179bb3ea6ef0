#include "model/Record.h"

#include <tuple>
#include <utility>

namespace marrowby {

const std::string* Record::findValue(std::string_view name) const {
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

std::string* Record::findValue(std::string_view name) {
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

// One walk down the tree: the lower bound is either the entry or the place to insert it.
std::string& Record::ensureValue(std::string_view name) {
  auto it = values.lower_bound(name);
  if (isEntryOf(values, it, name)) return it->second;
  return values.emplace_hint(it, std::string(name), std::string())->second;
}

void Record::setValue(std::string_view name, std::string_view text) {
  auto it = values.lower_bound(name);
  if (isEntryOf(values, it, name)) {
    it->second.assign(text);
  } else {
    values.emplace_hint(it, std::piecewise_construct, std::forward_as_tuple(name),
                        std::forward_as_tuple(text));
  }
}

bool Record::insertValue(std::string_view name, std::string_view text) {
  auto it = values.lower_bound(name);
  if (isEntryOf(values, it, name)) return false;
  values.emplace_hint(it, std::string(name), std::string(text));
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

TextList& Record::ensureArray(std::string_view name) {
  auto it = arrays.lower_bound(name);
  if (isEntryOf(arrays, it, name)) return it->second;
  return arrays.emplace_hint(it, std::string(name), TextList())->second;
}

void Record::setArray(std::string_view name, TextList list) { ensureArray(name) = std::move(list); }

void Record::appendToArray(std::string_view name, std::string_view text) {
  ensureArray(name).emplace_back(text);
}

}  // namespace marrowby
