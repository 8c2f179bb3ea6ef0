#pragma once
// How the column names of an extract are read as the fields of the schema. A column map renames
// columns first ("DIAG_01" to "Diagnosis_1"); then a name that is no field as written is read as
// the field it equals but for case ("age" as "Age", "diagnosis_2" as "Diagnosis_2"). No mode has
// two input fields that differ only in case, so the field meant is never in doubt.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "host/base/Status.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::host {

// The field a column name stands for when case and surrounding spaces are ignored: "SpellId",
// "Id", "Group", an input field of some mode, or a numbered element of a list field
// ("diagnosis_01" is "Diagnosis_1"). Empty when there is none.
std::string fieldNamedIgnoringCase(const std::string& name, const PluginSchema& schema);

// True when name is, exactly, "SpellId", "Id", "Group", an input field of some mode or a
// numbered element of a list field.
bool isFieldName(const std::string& name, const PluginSchema& schema);

// "Diagnosis_12" is ("Diagnosis", 11): false when name does not end in "_" and a number from 1
// to 10000.
bool splitNumberedName(const std::string& name, std::string& base, std::size_t& index);

// name without the spaces and tabs around it.
std::string trimmedName(const std::string& name);

// Renames the columns of an extract. An entry maps one name (FROM, matched ignoring case and
// surrounding spaces) to a field (TO); an entry whose names both hold "{n}" maps every name that
// has digits in its place ("DIAG_{n}" to "Diagnosis_{n}": "DIAG_01" is "Diagnosis_1", leading
// zeros dropped). An empty map renames nothing.
class ColumnMap {
 public:
  // Reads the text of a map file: one "FROM,TO" line per entry; blank lines and lines that start
  // with '#' are skipped. An error names source and the line ("the column map cols.csv, line 3:
  // ..."). REQUIRES: schema is the plug-in's, whose field names the targets must be.
  static Result<ColumnMap> parse(const std::string& text, const std::string& source,
                                 const PluginSchema& schema);
  // Reads the map file at path as parse() does; an error also says when it cannot be read.
  static Result<ColumnMap> read(const std::string& path, const PluginSchema& schema);
  // Adds one entry; where names it in an error ("line 3", and "(on line 3)" in the error of a
  // later entry that clashes with it). The target is refused when it is no
  // field (nor SpellId, Id, Group), as are a FROM given twice and a target given twice.
  Status add(const std::string& from, const std::string& to, const std::string& where,
             const PluginSchema& schema);

  bool empty() const { return entries_.empty(); }
  // The field that the column name maps to, or "" when no entry maps it.
  std::string apply(const std::string& name) const;

 private:
  struct Entry {
    std::string fromBefore, fromAfter;  // a numbered FROM: around "{n}"; else fromBefore is FROM
    std::string toBefore;               // TO as the field is spelt; numbered: before its number
    bool numbered = false;
    std::string where;
  };
  std::vector<Entry> entries_;
};

// The names the columns of a header are read by.
struct ColumnNaming {
  std::vector<std::string> names;  // per column: the field it feeds, or its own name, trimmed
  std::vector<std::string> notes;  // "column age is read as Age", per column matched ignoring case
};
// Renames the columns of header by map, then reads a name that is no field as the field it
// equals but for case, unless another column has that field's name exactly (it is then left as
// written). An error when two columns come to one name ("names the column "Age" twice in its
// header (as age and AGE)"), to follow the input's name.
Result<ColumnNaming> nameColumns(const std::vector<std::string>& header, const PluginSchema& schema,
                                 const ColumnMap& map);

}  // namespace marrowby::host
