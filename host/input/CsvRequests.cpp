#include "host/input/CsvRequests.h"


#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

namespace marrowby::host {

namespace {

const std::string kEmpty;

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  const std::string left = trimmedName(a);
  if (left.size() != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(left[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

bool CsvLayout::read(const std::vector<std::string>& header, const PluginSchema& schema,
                     std::string& error, const ColumnMap& map) {
  columns_.clear();
  readAs_.clear();
  spellId_ = -1;
  group_ = -1;
  Result<ColumnNaming> naming = nameColumns(header, schema, map);
  if (!naming.ok()) {
    error = naming.status().message();
    return false;
  }
  readAs_ = std::move(naming->notes);
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string& name = naming->names[i];
    CsvColumn column;
    column.name = trimmedName(header[i]);
    if (name.empty()) {
      column.kind = CsvColumn::Kind::Ignored;
      columns_.push_back(std::move(column));
      continue;
    }
    std::string base;
    std::size_t index = 0;
    if (name == "SpellId") {
      column.kind = CsvColumn::Kind::SpellId;
      spellId_ = static_cast<int>(i);
    } else if (name == "Id") {
      column.kind = CsvColumn::Kind::EpisodeId;
    } else if (name == "Group") {
      column.kind = CsvColumn::Kind::Group;
      group_ = static_cast<int>(i);
    } else if (schema.isArrayField(name)) {
      column.kind = CsvColumn::Kind::ArrayJoined;
      column.item = name;
    } else if (splitNumberedName(name, base, index) && schema.isArrayField(base)) {
      column.kind = CsvColumn::Kind::ArrayElement;
      column.item = base;
      column.index = index;
    } else {
      column.item = name;
      for (const SchemaMode& mode : schema.modes) {
        for (const SchemaField& field : mode.inputEpisode) column.date = column.date || (field.name == name && holdsDate(field));
      }
    }
    columns_.push_back(std::move(column));
  }
  if (spellId_ < 0) {
    error = "has no \"SpellId\" column in its header";
    for (const CsvColumn& column : columns_) {
      if (sameIgnoringCase(column.name, "SpellId")) error += " (did you mean SpellId for " + column.name + "?)";
    }
    return false;
  }
  return true;
}

namespace {

// Items a mode reads when a record carries them, though its schema lists them among another mode's
// fields: outpatient attendances count a rehabilitation or palliative-care unbundled HRG by these
// day counts ("HRG*days"), as admitted episodes do.
struct ItemAlsoRead {
  const char* mode;
  const char* item;
};
constexpr ItemAlsoRead kItemsAlsoRead[] = {{"NAC", "REHABILITATIONDAYS"}, {"NAC", "SPCDAYS"}};

bool isInput(const SchemaMode& mode, const std::string& item, bool array) {
  for (const SchemaField& field : mode.inputEpisode) {
    if (field.name == item && field.isArray() == array) return true;
  }
  if (array) return false;
  for (const ItemAlsoRead& read : kItemsAlsoRead) {
    if (mode.name == read.mode && item == read.item) return true;
  }
  return false;
}

// The field a misspelt column name means: equal but for case and surrounding spaces.
std::string fieldMeant(const std::string& name, const std::vector<const SchemaMode*>& modes) {
  std::string base;
  std::size_t index = 0;
  const bool numbered = splitNumberedName(name, base, index);
  for (const char* fixed : {"SpellId", "Id", "Group"}) {
    if (sameIgnoringCase(name, fixed)) return fixed;
  }
  for (const SchemaMode* mode : modes) {
    for (const SchemaField& field : mode->inputEpisode) {
      if (sameIgnoringCase(name, field.name)) return field.name;
      if (numbered && field.isArray() && sameIgnoringCase(base, field.name)) {
        return field.name + name.substr(name.rfind('_'));
      }
    }
  }
  return std::string();
}

// The warning about the required fields of mode that no column feeds, or "".
std::string missingRequired(const CsvLayout& layout, const SchemaMode& mode, bool applySchema) {
  std::vector<const SchemaField*> missing;
  for (const SchemaField& field : mode.inputEpisode) {
    const std::string* required = field.attribute("required");
    if (required == nullptr || *required != "true") continue;
    bool fed = false;
    for (const CsvColumn& column : layout.columns()) {
      const bool feedsItem = column.kind == CsvColumn::Kind::Scalar ||
                             column.kind == CsvColumn::Kind::ArrayElement ||
                             column.kind == CsvColumn::Kind::ArrayJoined;
      fed = fed || (field.name == "Id" ? column.kind == CsvColumn::Kind::EpisodeId
                                       : feedsItem && column.item == field.name);
    }
    if (!fed) missing.push_back(&field);
  }
  if (missing.empty()) return std::string();
  std::string names;
  std::string defaults;
  std::string withoutDefault;
  for (const SchemaField* field : missing) {
    names += (names.empty() ? "" : ", ") + field->name;
    const std::string* value = field->isArray() ? nullptr : field->attribute("default");
    if (value != nullptr) {
      defaults += (defaults.empty() ? "" : ", ") + field->name + " " + *value;
    } else {
      withoutDefault += (withoutDefault.empty() ? "" : ", ") + field->name;
    }
  }
  std::string warning = "the header has no column for the required " +
                        std::string(missing.size() == 1 ? "field " : "fields ") + names + " of " + mode.name;
  if (applySchema) {
    if (!defaults.empty()) warning += "; the default is used for every row (" + defaults + ")";
    if (!withoutDefault.empty()) warning += "; " + withoutDefault + " has no default and is missing in every row";
  } else {
    warning += missing.size() == 1 ? "; it is missing in every row" : "; they are missing in every row";
    if (!defaults.empty()) warning += " (--apply-schema uses the defaults: " + defaults + ")";
  }
  return warning;
}

}  // namespace

std::vector<std::string> checkHeader(const CsvLayout& layout, const std::vector<const SchemaMode*>& modes,
                                     bool applySchema, const std::vector<std::string>& kept) {
  std::vector<std::string> warnings;
  std::string modeNames;
  for (const SchemaMode* mode : modes) modeNames += (modeNames.empty() ? "" : " or ") + mode->name;
  for (const CsvColumn& column : layout.columns()) {
    const bool feedsItem = column.kind == CsvColumn::Kind::Scalar ||
                           column.kind == CsvColumn::Kind::ArrayElement ||
                           column.kind == CsvColumn::Kind::ArrayJoined;
    if (!feedsItem) continue;
    const bool array = column.kind != CsvColumn::Kind::Scalar;
    bool known = false;
    for (const SchemaMode* mode : modes) known = known || isInput(*mode, column.item, array);
    if (known || std::find(kept.begin(), kept.end(), column.name) != kept.end()) continue;
    std::string warning = "column " + column.name + " is not an input field of " + modeNames;
    const std::string field = fieldMeant(column.name, modes);
    if (!field.empty()) warning += "; did you mean " + field + "?";
    warnings.push_back(std::move(warning));
  }
  for (const SchemaMode* mode : modes) {
    std::string warning = missingRequired(layout, *mode, applySchema);
    if (!warning.empty()) warnings.push_back(std::move(warning));
  }
  return warnings;
}

const std::string& CsvLayout::spellId(const std::vector<std::string>& row) const {
  return spellId_ >= 0 && static_cast<std::size_t>(spellId_) < row.size() ? row[spellId_] : kEmpty;
}

const std::string& CsvLayout::group(const std::vector<std::string>& row) const {
  return group_ >= 0 && static_cast<std::size_t>(group_) < row.size() ? row[group_] : kEmpty;
}

std::map<std::string, ModeInputRules> inputRulesOf(const PluginSchema& schema) {
  std::map<std::string, ModeInputRules> rules;
  for (const SchemaMode& mode : schema.modes) {
    ModeInputRules& modeRules = rules[mode.name];
    for (const SchemaField& field : mode.inputEpisode) {
      ModeInputRules::Field rule;
      rule.name = field.name;
      rule.isArray = field.isArray();
      const std::string* required = field.attribute("required");
      rule.required = required != nullptr && *required == "true";
      if (const std::string* limit = field.attribute("requiredLimit")) {
        rule.requiredLimit = static_cast<std::size_t>(std::max(1, std::atoi(limit->c_str())));
      }
      const std::string* uppercase = field.attribute("uppercase");
      rule.uppercase = uppercase != nullptr && *uppercase == "true";
      rule.defaultValue = field.attribute("default");
      modeRules.fields.push_back(std::move(rule));
    }
  }
  return rules;
}

}  // namespace marrowby::host
