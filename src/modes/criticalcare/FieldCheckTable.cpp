#include "modes/criticalcare/FieldCheckTable.h"

namespace marrowby {

std::unique_ptr<EpisodeValidator> buildValidator(const ReferenceData& data, const FieldCheckRow* rows,
                                                 std::size_t count) {
  auto validator = std::make_unique<EpisodeValidator>(data);
  for (std::size_t i = 0; i < count; ++i) {
    const FieldCheckRow& row = rows[i];
    // A missing list leaves the field unchecked; the mode carries on with the other checks.
    (void)validator->addField(row.listName, row.allowBlank, row.replacementValue, row.reportedName,
                              row.dataItem);
  }
  return validator;
}

}  // namespace marrowby
