#pragma once
// A mode's fixed table of field checks, registered into a new validator at preparation.

#include <cstddef>
#include <memory>

#include "tables/ReferenceData.h"
#include "validation/EpisodeValidator.h"

namespace marrowby {

struct FieldCheckRow {
  const char* dataItem;
  const char* listName;
  bool allowBlank;
  const char* replacementValue = "";
  const char* reportedName = "";
};

// A validator over data's validation lists holding the rows in order. A row whose list is missing
// is left out (the field then goes unchecked). REQUIRES: data outlives the validator.
std::unique_ptr<EpisodeValidator> buildValidator(const ReferenceData& data, const FieldCheckRow* rows,
                                                 std::size_t count);

template <std::size_t N>
std::unique_ptr<EpisodeValidator> buildValidator(const ReferenceData& data,
                                                 const FieldCheckRow (&rows)[N]) {
  return buildValidator(data, rows, N);
}

}  // namespace marrowby
