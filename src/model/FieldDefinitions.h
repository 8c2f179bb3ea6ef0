#pragma once
// Attributes of input data items that the schema publishes for the host (required, default,
// upper-case, date, copy behaviour). The plug-in itself never acts on them. Both tables are built
// at library initialisation and read-only afterwards.

#include <string_view>
#include <vector>

namespace marrowby {

struct FieldAttribute {
  std::string_view name;
  std::string_view value;  // always a text, also where it reads as a number ("3.000")
};

// Attributes in the order the schema lists them.
using FieldDefinition = std::vector<FieldAttribute>;

// The attributes of an item in a mode: the mode's own list when it has one (it replaces the
// default list whole), else the default list, else null. The result stays valid for the life of
// the library.
const FieldDefinition* fieldDefinition(std::string_view mode, std::string_view item);

}  // namespace marrowby
