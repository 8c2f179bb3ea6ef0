#pragma once
// Checks that a spell's episodes fit together (count, ages, identifiers, consistent items), then
// applies its own field checks to the spell record. Errors go into the spell's errors.

#include <string>
#include <vector>

#include "model/Record.h"
#include "validation/EpisodeValidator.h"

namespace marrowby {

class SpellValidator : public EpisodeValidator {
 public:
  explicit SpellValidator(const ReferenceData& data) : EpisodeValidator(data) {}
  ErrorSection section() const override;

  void addConsistencyItem(const std::string& name) { consistencyItems_.push_back(name); }
  // Appends errors to the spell; true when it passed every check.
  bool validate(Spell& spell) const;

 private:
  std::vector<std::string> consistencyItems_;
};

}  // namespace marrowby
