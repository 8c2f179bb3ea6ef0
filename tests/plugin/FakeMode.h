#pragma once
// A grouping mode whose Process runs a function given by the test, to drive request processing
// and the schema without reference tables.

#include <functional>
#include <string>
#include <utility>

#include "modes/IModeProcessor.h"

namespace marrowby::testing {

class FakeMode : public ModeProcessorBase {
 public:
  using Run = std::function<bool(Spell&)>;
  explicit FakeMode(std::string code, Run run = [](Spell&) { return true; })
      : code_(std::move(code)), run_(std::move(run)) {}

  const char* Code() const override { return code_.c_str(); }
  const char* Description() const override { return description.c_str(); }
  bool Prepare(const ReferenceData&) override { return true; }
  bool Process(Spell& spell) const override { return run_(spell); }
  int MaxEpisodes() const override { return maxEpisodes; }
  bool HideSpellOutput() const override { return hideSpellOutput; }

  FieldList& outputSpell() { return outputSpellFields_; }
  FieldList& outputEpisode() { return outputEpisodeFields_; }
  FieldList& inputSpell() { return inputSpellFields_; }
  FieldList& inputEpisode() { return inputEpisodeFields_; }

  std::string description = "Fake";
  int maxEpisodes = 1;
  bool hideSpellOutput = true;

 private:
  std::string code_;
  Run run_;
};

}  // namespace marrowby::testing
