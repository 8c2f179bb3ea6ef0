#include "host/serve/TableSets.h"

#include "host/plugin/TableSetIdentity.h"
#include "host/serve/JsonText.h"

namespace marrowby::host {

Result<TableSetArgument> parseTableSetArgument(const std::string& text) {
  TableSetArgument argument;
  const std::size_t equals = text.find('=');
  if (equals != std::string::npos && text.substr(0, equals).find('/') == std::string::npos) {
    argument.name = text.substr(0, equals);
    argument.folder = text.substr(equals + 1);
    if (argument.name.empty()) return Status::Error("--data " + text + ": the name before '=' is empty");
  } else {
    argument.folder = text;
  }
  if (argument.folder.empty()) return Status::Error("--data " + text + ": the folder is empty");
  if (argument.name.empty()) argument.name = defaultTableSetName(argument.folder);
  for (const char c : argument.name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= 'A' && byte <= 'Z') || c == '-' || c == '_' || c == '.';
    if (!plain) {
      return Status::Error("--data " + text + ": the name '" + argument.name +
                           "' may hold only letters, digits, '-', '_' and '.' (it goes in a URL); "
                           "name the set with NAME=FOLDER");
    }
  }
  return argument;
}

const ServedTables* TableSetList::find(const std::string& name) const {
  if (sets_.empty()) return nullptr;
  if (name.empty()) return &sets_.front();
  for (const ServedTables& set : sets_) {
    if (set.name == name) return &set;
  }
  return nullptr;
}

std::string TableSetList::names() const {
  std::string text;
  for (const ServedTables& set : sets_) {
    if (!text.empty()) text += ", ";
    text += set.name;
  }
  return text;
}

std::string TableSetList::json() const {
  std::string text = "{\"tables\":[";
  bool first = true;
  for (const ServedTables& set : sets_) {
    if (!first) text += ',';
    first = false;
    text += "{\"name\":" + jsonString(set.name) + ",\"folder\":" + jsonString(set.folder) +
            ",\"identity\":" + (set.identity ? jsonString(*set.identity) : std::string("null")) + "}";
  }
  text += "]}";
  return text;
}

}  // namespace marrowby::host
