#include "plugin/ResponseWriter.h"

#include "model/DataItemRegistry.h"
#include "model/ItemNames.h"

namespace marrowby {
namespace {

void writeError(JsonWriter& writer, const GroupingError& error, ErrorSection listSection) {
  writer.startObject();
  writer.member(MARROWBY_MEMBER_FIELD, error.field);
  writer.member(MARROWBY_MEMBER_MESSAGE, error.responseMessage());
  writer.member(MARROWBY_MEMBER_VALUE, error.responseValue());
  writer.member(MARROWBY_MEMBER_INDEX, error.responseIndex());
  std::string_view section = errorSectionText(error.section);
  if (!section.empty() && error.section != listSection) writer.member(MARROWBY_MEMBER_SECTION, section);
  writer.endObject();
}

void writeErrors(JsonWriter& writer, const Record& record, ErrorSection listSection) {
  if (record.errors.empty()) return;
  writer.key(MARROWBY_MEMBER_ERRORS);
  writer.startArray();
  for (const GroupingError& error : record.errors) writeError(writer, error, listSection);
  writer.endArray();
}

void writeFields(JsonWriter& writer, const Record& record, const FieldList& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) writeField(writer, record, fields.item(i));
}

// A request's own extra items, resolved here, once each.
void writeFields(JsonWriter& writer, const Record& record, const std::vector<std::string>& names) {
  for (const std::string& name : names) writeField(writer, record, name);
}

}  // namespace

void writeField(JsonWriter& writer, const Record& record, std::string_view name) {
  writeField(writer, record, DataItemRegistry::resolve(name));
}

void writeField(JsonWriter& writer, const Record& record, ItemName item) {
  if (item.id == kNoItem) return;  // only registered items are answered
  switch (DataItemRegistry::kindOf(item.id)) {
    case DataItemKind::Scalar:
      if (const std::string* value = record.findValue(item)) {
        writer.quotedKey(DataItemRegistry::quotedNameOf(item.id));
        writer.text(*value);
      }
      return;
    case DataItemKind::Array:
      if (const TextList* list = record.findArray(item)) {
        writer.quotedKey(DataItemRegistry::quotedNameOf(item.id));
        writer.startArray();
        for (const std::string& text : *list) writer.text(text);
        writer.endArray();
      }
      return;
    case DataItemKind::None: return;
  }
}

void writeResponseMembers(JsonWriter& writer, const Spell& spell, const Request& request,
                          const IModeProcessor* mode, RunOutcome outcome) {
  const bool ran = outcome == RunOutcome::Ran;
  // A failed run fails the whole request, whatever flags the mode had set before it stopped.
  const bool failed = outcome == RunOutcome::Failed;
  writer.key(MARROWBY_MEMBER_SUCCESS);
  writer.boolean(spell.success && !failed);
  writeErrors(writer, spell, ErrorSection::Spell);
  if (ran) {
    writeField(writer, spell, item::Id);
    const Record& output = *spell.spellOutputRecord;
    writeFields(writer, output, mode->OutputSpellFields());
    if (request.hasExtraSpellItems) writeFields(writer, output, request.extraSpellItems);
  }
  writer.key(MARROWBY_MEMBER_EPISODES);
  writer.startArray();
  for (const Episode& episode : spell.episodes) {
    writer.startObject();
    writeField(writer, episode, item::Id);
    writer.key(MARROWBY_MEMBER_SUCCESS);
    writer.boolean(episode.success && !failed);
    writeErrors(writer, episode, ErrorSection::Episode);
    if (ran) {
      writeFields(writer, episode, mode->OutputEpisodeFields());
      if (request.hasExtraEpisodeItems) writeFields(writer, episode, request.extraEpisodeItems);
    }
    writer.endObject();
  }
  writer.endArray();
}

void writeFailureMembers(JsonWriter& writer, const Spell& spell) {
  writer.key(MARROWBY_MEMBER_SUCCESS);
  writer.boolean(false);
  writer.key(MARROWBY_MEMBER_ERRORS);
  writer.startArray();
  writer.startObject();
  writer.member(MARROWBY_MEMBER_FIELD, kPluginField);
  writer.member(MARROWBY_MEMBER_MESSAGE, kInternalErrorMessage);
  writer.member(MARROWBY_MEMBER_VALUE, "");
  writer.member(MARROWBY_MEMBER_INDEX, "");
  writer.member(MARROWBY_MEMBER_SECTION, errorSectionText(ErrorSection::Episode));
  writer.endObject();
  writer.endArray();
  writer.key(MARROWBY_MEMBER_EPISODES);
  writer.startArray();
  for (const Episode& episode : spell.episodes) {
    writer.startObject();
    writeField(writer, episode, item::Id);
    writer.key(MARROWBY_MEMBER_SUCCESS);
    writer.boolean(false);
    writer.endObject();
  }
  writer.endArray();
}

}  // namespace marrowby
