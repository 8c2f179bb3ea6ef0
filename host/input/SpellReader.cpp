#include "host/input/SpellReader.h"

namespace marrowby::host {

bool SpellReader::startsSpell(std::string_view spellId, std::string_view mode) {
  if (continues(spellId, mode)) return false;
  spellId_.assign(spellId);
  mode_.assign(mode);
  inSpell_ = true;
  return true;
}

SpellReader::Step SpellReader::add(std::string_view spellId, std::string_view mode, std::uint64_t number) {
  if (!startsSpell(spellId, mode)) return Step{};
  return Step{true, seen_.firstLineOrAdd(spellId, number)};
}

}  // namespace marrowby::host
