#include "host/input/ColumnMap.h"

#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "host/base/SystemError.h"

namespace marrowby::host {

namespace {

const char kNumber[] = "{n}";
constexpr std::size_t kNumberLength = 3;

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

const char* const kFixed[] = {"SpellId", "Id", "Group"};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The digits of name between before and after (matched ignoring case) as a number without its
// leading zeros; "" when name is not so made or the number is 0.
std::string numberBetween(const std::string& name, const std::string& before, const std::string& after) {
  if (name.size() <= before.size() + after.size()) return std::string();
  if (!sameIgnoringCase(name.substr(0, before.size()), before) ||
      !sameIgnoringCase(name.substr(name.size() - after.size()), after)) {
    return std::string();
  }
  const std::string digits = name.substr(before.size(), name.size() - before.size() - after.size());
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::string();
  }
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? std::string() : digits.substr(first);
}

}  // namespace

std::string trimmedName(const std::string& name) {
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

bool splitNumberedName(const std::string& name, std::string& base, std::size_t& index) {
  const std::size_t underscore = name.rfind('_');
  if (underscore == std::string::npos || underscore == 0 || underscore + 1 == name.size()) return false;
  std::size_t number = 0;
  for (std::size_t i = underscore + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    number = number * 10 + static_cast<std::size_t>(name[i] - '0');
    if (number > 10000) return false;
  }
  if (number == 0) return false;
  base = name.substr(0, underscore);
  index = number - 1;
  return true;
}

std::string fieldNamedIgnoringCase(const std::string& name, const PluginSchema& schema) {
  const std::string trimmed = trimmedName(name);
  for (const char* fixed : kFixed) {
    if (sameIgnoringCase(trimmed, fixed)) return fixed;
  }
  std::string base;
  std::size_t index = 0;
  const bool numbered = splitNumberedName(trimmed, base, index);
  for (const SchemaMode& mode : schema.modes) {
    for (const SchemaField& field : mode.inputEpisode) {
      if (sameIgnoringCase(trimmed, field.name)) return field.name;
      if (numbered && field.isArray() && sameIgnoringCase(base, field.name)) {
        return field.name + "_" + std::to_string(index + 1);
      }
    }
  }
  return std::string();
}

bool isFieldName(const std::string& name, const PluginSchema& schema) {
  for (const char* fixed : kFixed) {
    if (name == fixed) return true;
  }
  std::string base;
  std::size_t index = 0;
  const bool numbered = splitNumberedName(name, base, index);
  for (const SchemaMode& mode : schema.modes) {
    for (const SchemaField& field : mode.inputEpisode) {
      if (field.name == name || (numbered && field.isArray() && field.name == base)) return true;
    }
  }
  return false;
}

Result<ColumnMap> ColumnMap::parse(const std::string& text, const std::string& source,
                                   const PluginSchema& schema) {
  ColumnMap map;
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = trimmedName(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const std::string where = "line " + std::to_string(lineNumber);
    const std::string prefix = "the column map " + source + ", ";
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos || line.find(',', comma + 1) != std::string::npos) {
      return Status::Error(prefix + where + ": a line is FROM,TO (an extract's column name, a comma, the "
                                   "field), not \"" + line + "\"");
    }
    if (Status added = map.add(line.substr(0, comma), line.substr(comma + 1), where, schema); !added.ok()) {
      return Status::Error(prefix + added.message());
    }
  }
  return map;
}

Result<ColumnMap> ColumnMap::read(const std::string& path, const PluginSchema& schema) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return Status::Error("cannot read the column map " + path + ": " + reasonOf(errno));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Status::Error("cannot read the column map " + path + ": " + reasonOf(errno));
  return parse(text, path, schema);
}

Status ColumnMap::add(const std::string& fromText, const std::string& toText, const std::string& where,
                      const PluginSchema& schema) {
  const std::string from = trimmedName(fromText);
  const std::string to = trimmedName(toText);
  if (from.empty() || to.empty()) {
    return Status::Error(where + ": a line is FROM,TO with both names given, not \"" + fromText + "," +
                         toText + "\"");
  }
  const std::size_t fromNumbers = occurrences(from, kNumber);
  const std::size_t toNumbers = occurrences(to, kNumber);
  if (fromNumbers > 1 || toNumbers > 1 || fromNumbers != toNumbers) {
    return Status::Error(where + ": " + from + " and " + to +
                         " must both hold {n} once (DIAG_{n},Diagnosis_{n}) or neither hold it");
  }
  Entry entry;
  entry.where = where;
  entry.numbered = fromNumbers == 1;
  if (entry.numbered) {
    const std::size_t at = from.find(kNumber);
    entry.fromBefore = from.substr(0, at);
    entry.fromAfter = from.substr(at + kNumberLength);
    // The field of a numbered target is a list field, each number one of its elements.
    const std::size_t toAt = to.find(kNumber);
    const std::string field = to.size() > kNumberLength + 1 && toAt == to.size() - kNumberLength &&
                                      to[toAt - 1] == '_'
                                  ? fieldNamedIgnoringCase(to.substr(0, toAt) + "1", schema)
                                  : std::string();
    if (field.empty()) {
      return Status::Error(where + ": " + to + " is no list field of any mode followed by _{n} (as "
                                   "Diagnosis_{n})");
    }
    entry.toBefore = field.substr(0, field.size() - 1);
  } else {
    entry.fromBefore = from;
    entry.toBefore = fieldNamedIgnoringCase(to, schema);
    if (entry.toBefore.empty()) {
      return Status::Error(where + ": " + to + " is no field of any mode (nor SpellId, Id or Group)");
    }
  }
  for (const Entry& other : entries_) {
    if (other.numbered == entry.numbered && sameIgnoringCase(other.fromBefore, entry.fromBefore) &&
        sameIgnoringCase(other.fromAfter, entry.fromAfter)) {
      return Status::Error(where + ": " + from + " is mapped already (on " + other.where + ")");
    }
    if (other.numbered == entry.numbered && other.toBefore == entry.toBefore) {
      return Status::Error(where + ": " + to + " is the target of another name already (on " +
                           other.where + ")");
    }
  }
  entries_.push_back(std::move(entry));
  return Status::Ok();
}

std::string ColumnMap::apply(const std::string& name) const {
  const std::string trimmed = trimmedName(name);
  // A name given whole wins over a numbered pattern that would also match it.
  for (const Entry& entry : entries_) {
    if (!entry.numbered && sameIgnoringCase(trimmed, entry.fromBefore)) return entry.toBefore;
  }
  for (const Entry& entry : entries_) {
    if (!entry.numbered) continue;
    const std::string number = numberBetween(trimmed, entry.fromBefore, entry.fromAfter);
    if (!number.empty()) return entry.toBefore + number;
  }
  return std::string();
}

Result<ColumnNaming> nameColumns(const std::vector<std::string>& header, const PluginSchema& schema,
                                 const ColumnMap& map) {
  ColumnNaming naming;
  std::vector<std::string>& names = naming.names;
  names.resize(header.size());
  std::vector<bool> mapped(header.size(), false);
  std::set<std::string> exact;
  for (std::size_t i = 0; i < header.size(); ++i) {
    names[i] = trimmedName(header[i]);
    const std::string to = map.apply(names[i]);
    if (!to.empty()) {
      names[i] = to;
      mapped[i] = true;
    }
    if (isFieldName(names[i], schema)) exact.insert(names[i]);
  }
  std::map<std::string, std::string> firstWithName;  // the name read by, the header's name
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string written = trimmedName(header[i]);
    std::string& name = names[i];
    if (name.empty()) continue;
    if (!mapped[i] && exact.count(name) == 0) {
      const std::string field = fieldNamedIgnoringCase(name, schema);
      if (!field.empty() && exact.count(field) == 0) {
        naming.notes.push_back("column " + written + " is read as " + field);
        name = field;
      }
    }
    const auto [first, isNew] = firstWithName.emplace(name, written);
    if (!isNew) {
      return Status::Error(first->second == written && name == written
                               ? "names the column \"" + name + "\" twice in its header"
                               : "names the column \"" + name + "\" twice in its header (as " +
                                     first->second + " and " + written + ")");
    }
  }
  return naming;
}

}  // namespace marrowby::host
