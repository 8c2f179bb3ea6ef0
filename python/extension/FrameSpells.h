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
// unknown to the plug-in. The rows are read on up to threads threads; rowName is called on the
// calling thread only.
SpellPlan planSpells(const TextTable& table, const std::string& defaultMode,
                     const host::PluginSchema& schema,
                     const std::function<std::string(std::size_t)>& rowName, unsigned threads);

// The mode of a row: its "Group" cell, or defaultMode when it has none. groups may be null.
std::string_view rowMode(const TextColumn* groups, std::size_t row, std::string_view defaultMode);

// The spells at the two ends of a part of a frame (a Dask partition), read as planSpells reads
// them, so that a spell cut between two parts is found by the same rule.
struct SpellEdges {
  std::string firstId, firstMode;  // the first row's SpellId and mode
  std::size_t lead = 0;            // the leading rows in the first row's spell
  std::string lastId, lastMode;    // the last row's
  std::vector<std::string> modes;  // defaultMode and the modes the rows name, each once, none empty
};
// REQUIRES: table has a "SpellId" column and at least one row.
SpellEdges spellEdges(const TextTable& table, const std::string& defaultMode);

// Whether a row of SpellId id and mode continues the spell whose last row had lastId and lastMode.
bool continuesSpell(std::string_view lastId, std::string_view lastMode, std::string_view id,
                    std::string_view mode);

}  // namespace marrowby::python
