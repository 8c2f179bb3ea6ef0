#include "modes/apc/SpellProcedureStep.h"

#include "model/ItemNames.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {
const std::string kEpisodeSeparator{"|"};
}  // namespace

bool SpellProcedureStep::run(Spell& spell) const {
  const trace::StepScope traced(spell, "spell procedure");
  // Built afresh: an element sent in the request would name no episode in procedureEpisodes.
  TextList& procedures = spell.ensureArray(item::Procedure);
  TextList& old = spell.ensureArray(item::ProcedureOld);
  procedures.clear();
  old.clear();
  spell.procedureEpisodes.clear();

  auto append = [&](const std::string& code, const Episode& from) {
    procedures.push_back(code);
    spell.procedureEpisodes.push_back(&from);
  };
  for (std::size_t e = 0; e < spell.episodes.size(); ++e) {
    const Episode& episode = spell.episodes[e];
    if (const TextList* own = episode.findArray(item::Procedure)) {
      // A run of blanks shows as one "" and only when a code follows it in the same episode.
      bool gap = false;
      for (const std::string& code : *own) {
        if (code.empty()) {
          gap = true;
          continue;
        }
        if (gap) append(std::string(), episode);
        gap = false;
        append(code, episode);
      }
    }
    if (e + 1 < spell.episodes.size()) append(kEpisodeSeparator, episode);
    if (const TextList* ownOld = episode.findArray(item::ProcedureOld)) {
      old.insert(old.end(), ownOld->begin(), ownOld->end());
    }
  }
  return true;
}

}  // namespace marrowby
