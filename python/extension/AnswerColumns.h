#pragma once
// The answers to a run of spells, kept field by field for the episode and spell frames: the
// grouping threads fill it from the parsed responses, the interpreter turns it into columns.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/output/ResponseOutput.h"
#include "host/plugin/PluginSchema.h"

namespace marrowby::python {

// The output fields of the frames: the union of the output fields of the modes met, in schema
// order, without "Id" and "Errors" (which have columns of their own).
struct AnswerShape {
  struct Field {
    std::string name;
    bool isList = false;
  };
  std::vector<Field> episodeFields;
  std::vector<Field> spellFields;

  // REQUIRES: every mode is in the schema.
  static AnswerShape of(const host::PluginSchema& schema, const std::vector<std::string>& modes);
};

struct AnswerError {
  std::string field, message, value, index;
  std::optional<std::string> section;  // only when the answer names one
};

// An output field of one record: absent, a text, or a list of texts.
struct AnswerValue {
  enum class Kind : std::uint8_t { Absent, Text, List };
  Kind kind = Kind::Absent;
  std::string text;
  std::vector<std::string> list;
};

struct AnswerRecord {
  std::optional<std::string> id;
  bool success = false;
  std::vector<AnswerValue> fields;  // one per field of the shape, in its order
  std::vector<AnswerError> errors;
};

class AnswerColumns : public host::ResponseVisitor {
 public:
  // REQUIRES: shape outlives this.
  explicit AnswerColumns(const AnswerShape& shape) : shape_(shape) {}

  void visit(const rapidjson::Value& response) override;
  // A spell that got no usable answer: its rows are kept, failed, with the reason as a spell
  // error, so that no row goes missing.
  // ids are the episodes' "Id" cells as sent (empty: none).
  void addUnanswered(const std::string& spellId, const std::vector<std::string>& ids,
                     const std::string& reason);
  // Drops the last spell and its episodes (an answer that does not match its request).
  void dropLastSpell();

  struct Episode {
    std::size_t spell = 0;  // index into spells()
    AnswerRecord record;
  };
  const std::vector<AnswerRecord>& spells() const { return spells_; }
  const std::vector<Episode>& episodes() const { return episodes_; }
  // The episodes of the last spell visited.
  std::size_t lastSpellEpisodes() const { return lastSpellEpisodes_; }

 private:
  const AnswerShape& shape_;
  std::vector<AnswerRecord> spells_;
  std::vector<Episode> episodes_;
  std::size_t lastSpellEpisodes_ = 0;
};

}  // namespace marrowby::python
