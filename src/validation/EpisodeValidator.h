#pragma once
// Checks a record's input fields against validation lists, reports refused or missing values as
// GroupingErrors, repairs the record where a check says how, and answers whether it passed.
// Filled at preparation, then only read: validate is const and safe on many threads.

#include <string>
#include <vector>

#include "model/GroupingError.h"
#include "model/Record.h"
#include "tables/ReferenceData.h"
#include "validation/FieldCheck.h"

namespace marrowby {

class TraceRecorder;

class EpisodeValidator {
 public:
  // REQUIRES: data outlives the validator.
  explicit EpisodeValidator(const ReferenceData& data);
  virtual ~EpisodeValidator() = default;
  // Section written into every error of this validator's field checks.
  virtual ErrorSection section() const;

  // Registers a check; false (nothing registered) when a non-empty list name names no list.
  bool addField(const std::string& listName, bool allowBlank, const std::string& dataItem);
  bool addField(const std::string& listName, bool allowBlank, const std::string& replacementValue,
                const std::string& dataItem);
  bool addField(const std::string& listName, bool allowBlank, const std::string& replacementValue,
                const std::string& reportedName, const std::string& dataItem);
  bool addField(const std::string& listName, bool allowBlank, const std::string& replacementValue,
                const std::string& reportedName, const std::string& invalidFlagItem,
                const std::string& dataItem);

  // Runs every check in registration order; true when the record passed all of them. Checks of
  // unregistered items do nothing. An array check without a list accepts every non-empty element;
  // an empty element is refused as invalid unless blanks are allowed. With a list, an empty element
  // passes when blanks are allowed or the list holds the empty text.
  bool validate(Record& record) const;

  const std::vector<FieldCheck>& checks() const { return checks_; }

 protected:
  // The checks in order; made twice, with the trace hooks and without them.
  template <bool kTraced>
  bool runChecks(Record& record, TraceRecorder* recorder) const;
  bool validateScalar(Record& record, const FieldCheck& check) const;
  bool validateArray(Record& record, const FieldCheck& check) const;

  const ReferenceData& data_;
  std::vector<FieldCheck> checks_;
};

}  // namespace marrowby
