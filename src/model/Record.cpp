#include "model/Record.h"

namespace marrowby {

bool Record::insertValue(ItemName item, std::string_view text) {
  bool created = false;
  std::string& value = values.ensure(item, &created);
  if (created) value.assign(text);
  return created;
}

}  // namespace marrowby
