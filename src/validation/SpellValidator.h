#pragma once
// Checks that a spell's episodes fit together (count, ages, identifiers, consistent items), then
// applies its own field checks to the spell record. Errors go into the spell's errors.

#include <string>
#include <string_view>
#include <vector>

#include "model/Record.h"
#include "validation/EpisodeValidator.h"

namespace marrowby {

class SpellValidator {
 public:
  // REQUIRES: data outlives the validator.
  explicit SpellValidator(const ReferenceData& data) : fields_(data, ErrorSection::Spell) {}

  // A check of a spell-level item, run on the spell record with errors of section Spell.
  bool addField(const FieldCheckSpec& spec) { return fields_.addField(spec); }
  // An item that must agree from one episode to the next, resolved here.
  void addConsistencyItem(std::string_view name) {
    consistencyItems_.push_back({std::string(name), DataItemRegistry::idOf(name)});
  }
  // Appends errors to the spell; true when it passed every check.
  bool validate(Spell& spell) const;

 private:
  struct ConsistencyItem {
    std::string name;
    ItemId id;
    ItemName item() const { return {name, id}; }
  };

  EpisodeValidator fields_;
  std::vector<ConsistencyItem> consistencyItems_;
};

}  // namespace marrowby
