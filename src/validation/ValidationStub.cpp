// Placeholder until the validators land: nothing passes.
#include "validation/EpisodeValidator.h"
#include "validation/SpellValidator.h"

namespace marrowby {
EpisodeValidator::EpisodeValidator(const ReferenceData& data) : data_(data) {}
ErrorSection EpisodeValidator::section() const { return ErrorSection::Episode; }
bool EpisodeValidator::addField(const std::string&, bool, const std::string&) { return false; }
bool EpisodeValidator::addField(const std::string&, bool, const std::string&, const std::string&) {
  return false;
}
bool EpisodeValidator::addField(const std::string&, bool, const std::string&, const std::string&,
                                const std::string&) { return false; }
bool EpisodeValidator::addField(const std::string&, bool, const std::string&, const std::string&,
                                const std::string&, const std::string&) { return false; }
bool EpisodeValidator::validate(Record&) const { return false; }
ErrorSection SpellValidator::section() const { return ErrorSection::Spell; }
bool SpellValidator::validate(Spell&) const { return false; }
}  // namespace marrowby
