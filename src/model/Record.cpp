#include "model/Record.h"

namespace marrowby {

bool Record::insertValue(ItemName item, std::string_view text) { return values.insert(item, text); }

}  // namespace marrowby
