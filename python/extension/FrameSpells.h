#pragma once
// The spells of a frame, by the host's one rule (host::SpellReader, rows numbered from 1): the
// consecutive rows of one "SpellId" and mode form one spell, as consecutive CSV rows do for
// "marrowby group".

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TextTable.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::python {

struct FrameSpell {
  std::size_t firstRow = 0;
  std::size_t rows = 0;
  std::string mode;
};

struct SpellPlan {
  std::vector<FrameSpell> spells;          // in row order, covering every row once
  std::vector<std::string> modes;          // the modes met, in schema order
  std::vector<std::string> warnings;       // a spell whose rows are not consecutive, ...
  std::size_t repeatedSpells = 0;          // spells whose SpellId came back after another
};

// Bad input that stops the whole frame before anything is sent.
class FrameError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Splits the rows of table into spells. defaultMode is the mode of rows without a "Group" cell
// (empty: every row must have one). rowName names a row for messages (its label in the frame).
// Throws FrameError naming the rows when a "SpellId" is missing, a row has no mode, or a mode is
// unknown to the plug-in.
SpellPlan planSpells(const TextTable& table, const std::string& defaultMode,
                     const host::PluginSchema& schema,
                     const std::function<std::string(std::size_t)>& rowName);

}  // namespace marrowby::python
