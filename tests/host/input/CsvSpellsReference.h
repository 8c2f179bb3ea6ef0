#pragma once
// The records of a CSV input as a plain reference reads them, row by row with a CsvReader over a
// LineReader, beside the same records as the block reader hands them to the workers, so that a
// test or a fuzz target can compare the two.

#include <cstdio>
#include <string>
#include <vector>

#include "host/input/CsvBlockReader.h"
#include "host/input/CsvReader.h"
#include "host/input/CsvRowCells.h"
#include "host/input/LineReader.h"
#include "host/input/SpellReader.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::testing {

struct ReadRecord {
  std::uint64_t line = 0;
  std::string mode;
  std::string problem;
  std::string warning;
  std::vector<std::vector<std::string>> rows;
  bool operator==(const ReadRecord& other) const {
    return line == other.line && mode == other.mode && problem == other.problem &&
           warning == other.warning && rows == other.rows;
  }
};

// The records read one row at a time. header receives the header's problem, if any.
inline std::vector<ReadRecord> referenceRecords(const std::string& text, const std::string& mode,
                                                bool strict, std::string& header) {
  std::vector<ReadRecord> records;
  std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  if (text.empty()) file = std::tmpfile();
  host::LineReader lines(file);
  host::CsvReader csv(lines);
  std::vector<std::string> row;
  if (!csv.next(row) || csv.malformed()) {
    // An input of no bytes at all has no records and no header to refuse.
    if (!text.empty()) header = "no header";
    std::fclose(file);
    return records;
  }
  // A one-column header that holds another delimiter is refused.
  if (row.size() == 1 && (row[0].find(';') != std::string::npos || row[0].find('\t') != std::string::npos)) {
    header = "another delimiter";
    std::fclose(file);
    return records;
  }
  host::CsvLayout layout;
  host::PluginSchema schema;
  if (!layout.read(row, schema, header)) {
    std::fclose(file);
    return records;
  }
  if (!layout.hasGroup() && mode.empty()) {
    header = "no Group column and no mode";
    std::fclose(file);
    return records;
  }
  const std::size_t width = row.size();
  host::SpellReader spells;
  ReadRecord spell;
  bool inSpell = false;
  auto end = [&] {
    if (inSpell) records.push_back(std::move(spell));
    spell = ReadRecord();
    inSpell = false;
  };
  auto problem = [&](std::uint64_t line, std::string what) {
    end();
    spells.interrupt();
    ReadRecord record;
    record.line = line;
    record.problem = std::move(what);
    records.push_back(std::move(record));
  };
  while (csv.next(row)) {
    const std::uint64_t line = csv.lineNumber();
    if (csv.malformed()) {
      problem(line, csv.problem());
      continue;
    }
    if (row.size() == 1 && row[0].empty()) continue;
    if (row.size() != width) {
      problem(line, "the row has " + std::to_string(row.size()) + " fields, the header " + std::to_string(width));
      continue;
    }
    if (layout.spellId(row).empty()) {
      problem(line, "the row has an empty SpellId");
      continue;
    }
    std::string rowMode = layout.group(row);
    if (rowMode.empty()) rowMode = mode;
    if (rowMode.empty()) {
      problem(line, "the row has an empty Group and no --mode was given");
      continue;
    }
    const host::SpellReader::Step step = spells.add(layout.spellId(row), rowMode, line);
    if (step.startsSpell) {
      end();
      inSpell = true;
      spell.line = line;
      spell.mode = rowMode;
      if (step.firstSeen != 0) {
        const std::string what = "SpellId " + layout.spellId(row) +
                                 " comes back after another spell had started (first seen on line " +
                                 std::to_string(step.firstSeen) + ")";
        if (strict) {
          spell.problem = what + "; its rows are not sent (--strict)";
        } else {
          spell.warning = "warning: " + what + "; its rows from here are grouped as a spell of their own";
        }
      }
    }
    spell.rows.push_back(row);
  }
  end();
  std::fclose(file);
  return records;
}

// The records as the block reader finds them in blocks of about blockBytes, with the cells the
// workers split.
inline std::vector<ReadRecord> blockRecords(const std::string& text, const std::string& mode, bool strict,
                                            std::size_t blockBytes, std::string& header) {
  std::vector<ReadRecord> records;
  std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  if (text.empty()) file = std::tmpfile();
  host::CsvBlockReader reader(file, blockBytes, mode, ',', strict);
  host::PluginSchema schema;
  const host::Status status = reader.readHeader(schema, host::CsvBlockReader::DelimiterChoice::Offered);
  if (!status.ok()) {
    header = status.message();
    std::fclose(file);
    return records;
  }
  host::RecordBlock block;
  std::vector<std::string_view> cells;
  std::vector<std::string> quoted;
  while (reader.next(block)) {
    for (const host::InputRecord& input : block.records) {
      ReadRecord record;
      record.line = input.line;
      record.mode = input.mode;
      record.problem = input.problem;
      record.warning = input.warning;
      for (std::size_t r = 0; r < input.rowCount; ++r) {
        host::rowCells(block, block.rows[input.firstRow + r], ',', cells, quoted);
        record.rows.emplace_back(cells.begin(), cells.end());
      }
      records.push_back(std::move(record));
    }
  }
  std::fclose(file);
  return records;
}

}  // namespace marrowby::testing
