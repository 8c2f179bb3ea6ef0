// The spell's procedure lists, built from its episodes, with the episode of every element.
#include "modes/apc/SpellProcedureStep.h"

#include <gtest/gtest.h>

namespace marrowby {
namespace {

TEST(SpellProcedureStep, KeepsGapsAndSeparatorsWithTheirEpisodes) {
  Spell spell;
  spell.episodes.resize(4);
  spell.episodes[0].setArray("Procedure", {"A01", "", "", "B02", ""});
  spell.episodes[0].setArray("ProcedureOld", {"A01", "X", "B02"});
  spell.episodes[1].setArray("Procedure", {""});
  spell.episodes[2].setArray("Procedure", {"", "C03"});
  spell.episodes[2].setArray("ProcedureOld", {"C03"});
  // The fourth episode has neither list.
  spell.setArray("Procedure", {"SENT"});
  spell.procedureEpisodes = {&spell.episodes[3]};

  SpellProcedureStep().run(spell);
  EXPECT_EQ(spell.ensureArray("Procedure"), (TextList{"A01", "", "B02", "|", "|", "", "C03", "|"}));
  EXPECT_EQ(spell.ensureArray("ProcedureOld"), (TextList{"A01", "X", "B02", "C03"}));
  const Episode* e = spell.episodes.data();
  EXPECT_EQ(spell.procedureEpisodes,
            (std::vector<const Episode*>{e, e, e, e, e + 1, e + 2, e + 2, e + 2}));
}

TEST(SpellProcedureStep, SingleEpisodeHasNoSeparator) {
  Spell spell;
  spell.episodes.resize(1);
  spell.episodes[0].setArray("Procedure", {"A01"});
  SpellProcedureStep().run(spell);
  EXPECT_EQ(spell.ensureArray("Procedure"), TextList{"A01"});
  EXPECT_EQ(spell.procedureEpisodes.size(), 1u);
  EXPECT_TRUE(spell.ensureArray("ProcedureOld").empty());
}

}  // namespace
}  // namespace marrowby
