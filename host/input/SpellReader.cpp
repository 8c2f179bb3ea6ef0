#include "host/input/SpellReader.h"

namespace marrowby::host {

SpellReader::Step SpellReader::add(std::string_view spellId, std::string_view mode, std::uint64_t number) {
  if (continues(spellId, mode)) return Step{};
  spellId_.assign(spellId);
  mode_.assign(mode);
  inSpell_ = true;
  return Step{true, seen_.firstLineOrAdd(spellId, number)};
}

}  // namespace marrowby::host
