#pragma once
// The answers to a run of spells, kept for the episode and spell frames: a grouping worker fills
// it from the parsed responses, the interpreter's thread turns it into columns. Only what the
// answers hold is kept (an absent field takes no room), as flat lists of small entries whose texts
// lie in one store of the run's own, so that filling it again after clear() allocates nothing
// once the lists have grown, and reading it walks memory in order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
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
  // The episodes have a "Defaulted" column (the schema was applied).
  bool defaulted = false;

  // REQUIRES: every mode is in the schema.
  static AnswerShape of(const host::PluginSchema& schema, const std::vector<std::string>& modes);
};

// A text of the answers: where it lies in the store, and its hash (std::hash of its bytes),
// taken on the worker so that the interpreter's thread looks a text up without reading it twice.
struct AnswerText {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::size_t hash = 0;
};

// A field that the answer holds: a text, or a list of texts (texts()[first, first + count)).
struct AnswerValue {
  std::uint32_t field = 0;  // its position in the shape's fields
  bool isList = false;
  AnswerText text;
  std::size_t first = 0;
  std::size_t count = 0;
};

struct AnswerError {
  AnswerText field, message, value, index;
  bool hasSection = false;  // only when the answer names one
  AnswerText section;
};

// A spell or an episode: its values are values()[firstValue, firstValue + valueCount), in the
// answer's order, and its errors errors()[firstError, firstError + errorCount).
struct AnswerRecord {
  bool hasId = false;
  bool success = false;
  AnswerText id;
  std::size_t firstValue = 0;
  std::size_t valueCount = 0;
  std::size_t firstError = 0;
  std::size_t errorCount = 0;
};

class AnswerColumns : public host::ResponseVisitor {
 public:
  // REQUIRES: shape outlives this.
  explicit AnswerColumns(const AnswerShape& shape);

  // Empties the answers, keeping their storage.
  void clear();
  void visit(const rapidjson::Value& response) override;
  // A spell that got no usable answer: its rows are kept, failed, with the reason as a spell
  // error, so that no row goes missing. ids are the episodes' "Id" cells as sent (empty: none).
  void addUnanswered(std::string_view spellId, const std::vector<std::string_view>& ids,
                     std::string_view reason);
  // Drops the last spell and its episodes (an answer that does not match its request).
  void dropLastSpell();
  // The fields of each row of the last spell that got a default ("Age;SEX"), one per episode.
  // REQUIRES: defaulted holds lastSpellEpisodes() texts.
  void addLastSpellDefaulted(const std::vector<std::string>& defaulted);

  struct Episode {
    std::size_t spell = 0;  // index into spells()
    AnswerRecord record;
    AnswerText defaulted;  // empty unless the shape has the column
  };
  const std::vector<AnswerRecord>& spells() const { return spells_; }
  const std::vector<Episode>& episodes() const { return episodes_; }
  const std::vector<AnswerValue>& values() const { return values_; }
  const std::vector<AnswerText>& texts() const { return texts_; }  // the elements of lists
  const std::vector<AnswerError>& errors() const { return errors_; }
  // The bytes of a text. Valid until the next change of the answers.
  std::string_view text(const AnswerText& text) const {
    return std::string_view(store_.data() + text.offset, text.length);
  }
  // The episodes of the last spell visited.
  std::size_t lastSpellEpisodes() const { return lastSpellEpisodes_; }

 private:
  AnswerText add(std::string_view text);
  AnswerText add(const rapidjson::Value& value);  // "" for a value that is no text
  // fields maps a field's name to its position in the shape.
  AnswerRecord record(const rapidjson::Value& object,
                      const std::unordered_map<std::string_view, std::uint32_t>& fields);

  const AnswerShape& shape_;
  std::unordered_map<std::string_view, std::uint32_t> episodeFields_, spellFields_;  // into shape_
  std::vector<std::uint32_t> filled_;  // per field, the record that last had it, plus one
  std::uint32_t records_ = 0;
  std::vector<AnswerRecord> spells_;
  std::vector<Episode> episodes_;
  std::vector<AnswerValue> values_;
  std::vector<AnswerText> texts_;
  std::vector<AnswerError> errors_;
  std::string store_;
  std::size_t lastSpellEpisodes_ = 0;
  // Sizes of the lists before the last spell, for dropLastSpell().
  std::size_t valuesBefore_ = 0, textsBefore_ = 0, errorsBefore_ = 0, storeBefore_ = 0;
};

}  // namespace marrowby::python
