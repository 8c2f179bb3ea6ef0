#pragma once
// The first step of every admitted-care episode: the identifier and primary-diagnosis checks,
// upper-casing of the diagnosis and procedure codes, then the mode's field validation.

#include "model/Record.h"
#include "validation/EpisodeValidator.h"

namespace marrowby {

class EpisodeCheckStep {
 public:
  // REQUIRES: validator, when given, outlives the step; null (no preparation) fails every episode.
  explicit EpisodeCheckStep(const EpisodeValidator* validator) : validator_(validator) {}
  // True when the episode has an "Id", a non-empty first diagnosis and passes the validator.
  // Afterwards "Diagnosis" and "Procedure" exist (created empty when absent).
  bool run(Record& episode) const;

 private:
  const EpisodeValidator* validator_ = nullptr;
};

}  // namespace marrowby
