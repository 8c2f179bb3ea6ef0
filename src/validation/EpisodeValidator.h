#pragma once
// Checks a record's input fields against validation lists, reports refused or missing values as
// GroupingErrors, repairs the record where a check says how, and answers whether it passed.
// Filled at preparation, then only read: validate is const and safe on many threads.

#include <cstddef>
#include <string>
#include <vector>

#include "model/GroupingError.h"
#include "model/Record.h"
#include "tables/Bindings.h"
#include "tables/ReferenceData.h"
#include "validation/FieldCheck.h"

namespace marrowby {

class TraceRecorder;

class EpisodeValidator {
 public:
  // REQUIRES: data outlives the validator. section: written into every error of its field checks.
  explicit EpisodeValidator(const ReferenceData& data, ErrorSection section = ErrorSection::Episode);
  // With a table of checks registered by addFields(specs, log).
  template <std::size_t N>
  EpisodeValidator(const ReferenceData& data, const FieldCheckSpec (&specs)[N], BindingLog& log)
      : EpisodeValidator(data) {
    addFields(specs, log);
  }
  ErrorSection section() const { return section_; }

  // Registers a check; false (nothing registered) when a non-empty list name names no list.
  bool addField(const FieldCheckSpec& spec);
  // Registers a table of checks in order; a check whose list is missing is left out (its field then
  // goes unchecked) and its list named in log, which the missing list does not stop. REQUIRES: log
  // is the log of the preparation of this validator's data.
  void addFields(const FieldCheckSpec* specs, std::size_t count, BindingLog& log);
  template <std::size_t N>
  void addFields(const FieldCheckSpec (&specs)[N], BindingLog& log) {
    addFields(specs, N, log);
  }

  // Runs every check in registration order; true when the record passed all of them. Checks of
  // unregistered items do nothing. An array check without a list accepts every non-empty element;
  // an empty element is refused as invalid unless blanks are allowed. With a list, an empty element
  // passes when blanks are allowed or the list holds the empty text.
  bool validate(Record& record) const;

  const std::vector<FieldCheck>& checks() const { return checks_; }

 private:
  // The checks in order; made twice, with the trace hooks and without them.
  template <bool kTraced>
  bool runChecks(Record& record, TraceRecorder* recorder) const;
  // Registers spec with its list looked up through lists.
  bool registerCheck(const FieldCheckSpec& spec, const Bindings& lists);
  bool validateScalar(Record& record, const FieldCheck& check) const;
  bool validateArray(Record& record, const FieldCheck& check) const;

  const ReferenceData& data_;
  ErrorSection section_;
  std::vector<FieldCheck> checks_;
};

}  // namespace marrowby
