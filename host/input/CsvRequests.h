#pragma once
// How CSV rows are read as episodes (RequestBuilder writes their requests): one row per episode.
// The header names the columns: "SpellId", "Id", an optional "Group", and the
// mode's input fields as the schema names them; a list field is given as numbered columns
// ("Diagnosis_1", "Diagnosis_2", ...) or as one column of codes separated by ';'. An empty cell is
// an absent item, unless the schema's attributes are applied.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/input/ColumnMap.h"
#include "host/input/DateCells.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::host {

// What one column of the header feeds.
struct CsvColumn {
  enum class Kind { SpellId, EpisodeId, Group, Scalar, ArrayElement, ArrayJoined, Ignored };
  Kind kind = Kind::Scalar;
  std::string name;      // the header's name, trimmed of surrounding spaces (for messages)
  std::string item;      // the data item (without "_N" for a numbered column)
  std::size_t index = 0; // 0-based position of a numbered column
  bool date = false;     // a scalar field that holds a date in some mode: its cells are rewritten
};

// The columns of a header, read once and shared by all workers.
class CsvLayout {
 public:
  // False with a reason when the header lacks "SpellId" or names a column twice. Names are
  // trimmed of surrounding spaces; a column with an empty name is ignored. "Name_N" is the Nth
  // element of a list field, "Name" of a list field a cell of codes joined by ';'. A name is
  // renamed by map first; then a name that is no field is read as the field it equals but for
  // case, unless another column has that field's name exactly (see ColumnMap.h).
  // map is read during the call only.
  bool read(const std::vector<std::string>& header, const PluginSchema& schema, std::string& error,
            const ColumnMap& map = ColumnMap());
  // One note per column read as a field that it names in another case ("column age is read as
  // Age"), in header order.
  const std::vector<std::string>& readAs() const { return readAs_; }
  const std::vector<CsvColumn>& columns() const { return columns_; }
  bool hasGroup() const { return group_ >= 0; }
  // How the date columns read dates written with slashes (Unknown: they are sent as written).
  DateOrder dateOrder() const { return dateOrder_; }
  void setDateOrder(DateOrder order) { dateOrder_ = order; }
  // The 0-based columns of "SpellId" and "Group" (-1 when absent).
  int spellIdColumn() const { return spellId_; }
  int groupColumn() const { return group_; }
  // The cell of the "SpellId" and "Group" columns of a row (empty when absent).
  const std::string& spellId(const std::vector<std::string>& row) const;
  const std::string& group(const std::vector<std::string>& row) const;

 private:
  std::vector<CsvColumn> columns_;
  std::vector<std::string> readAs_;
  int spellId_ = -1;
  int group_ = -1;
  DateOrder dateOrder_ = DateOrder::Unknown;
};

// The problems of a header that do not stop the run, one text each: columns that are no input
// field of the modes (with the field meant, when one matches but for case and spaces), and, per
// mode, the required fields that have no column. modes are those of the rows (a Group column may
// mix them); a column counts when it is an input field of any of them. applySchema tells whether
// the defaults of the missing fields are used. The columns named in kept (as the header names
// them) are the caller's own, copied into the output, and draw no warning for being no field.
// REQUIRES: modes is not empty and holds no null.
std::vector<std::string> checkHeader(const CsvLayout& layout, const std::vector<const SchemaMode*>& modes,
                                     bool applySchema, const std::vector<std::string>& kept = {});

// How the attributes of a mode's input fields are applied (--apply-schema) and checked.
struct ModeInputRules {
  struct Field {
    std::string name;
    bool isArray = false;
    bool required = false;
    std::size_t requiredLimit = 1;
    bool uppercase = false;
    const std::string* defaultValue = nullptr;  // points into the schema
  };
  std::vector<Field> fields;
};
std::map<std::string, ModeInputRules> inputRulesOf(const PluginSchema& schema);

}  // namespace marrowby::host
