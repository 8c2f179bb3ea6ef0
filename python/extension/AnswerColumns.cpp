#include "AnswerColumns.h"

#include <set>
#include "marrowby/protocol.h"

namespace marrowby::python {

namespace {

std::string text(const rapidjson::Value& value) {
  return value.IsString() ? std::string(value.GetString(), value.GetStringLength()) : std::string();
}

std::string member(const rapidjson::Value& object, const char* name) {
  auto found = object.FindMember(name);
  return found == object.MemberEnd() ? std::string() : text(found->value);
}

std::vector<AnswerError> errorsOf(const rapidjson::Value& object) {
  std::vector<AnswerError> errors;
  auto found = object.FindMember("Errors");
  if (found == object.MemberEnd() || !found->value.IsArray()) return errors;
  for (const rapidjson::Value& entry : found->value.GetArray()) {
    if (!entry.IsObject()) continue;
    AnswerError error;
    error.field = member(entry, "Field");
    error.message = member(entry, "Message");
    error.value = member(entry, "Value");
    error.index = member(entry, "Index");
    auto section = entry.FindMember("Section");
    if (section != entry.MemberEnd()) error.section = text(section->value);
    errors.push_back(std::move(error));
  }
  return errors;
}

AnswerRecord recordOf(const rapidjson::Value& object, const std::vector<AnswerShape::Field>& fields) {
  AnswerRecord record;
  auto id = object.FindMember("Id");
  if (id != object.MemberEnd() && id->value.IsString()) record.id = text(id->value);
  auto success = object.FindMember("Success");
  record.success = success != object.MemberEnd() && success->value.IsBool() && success->value.GetBool();
  record.errors = errorsOf(object);
  record.fields.resize(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& name = fields[i].name;
    auto found = object.FindMember(rapidjson::StringRef(name.c_str(), name.size()));
    if (found == object.MemberEnd()) continue;
    AnswerValue& value = record.fields[i];
    if (found->value.IsString()) {
      value.kind = AnswerValue::Kind::Text;
      value.text = text(found->value);
    } else if (found->value.IsArray()) {
      value.kind = AnswerValue::Kind::List;
      for (const rapidjson::Value& element : found->value.GetArray()) value.list.push_back(text(element));
    }
  }
  return record;
}

void addFields(const std::vector<host::SchemaField>& from, std::set<std::string>& seen,
               std::vector<AnswerShape::Field>& into) {
  for (const host::SchemaField& field : from) {
    if (field.name == "Id" || field.name == "Errors" || !seen.insert(field.name).second) continue;
    into.push_back(AnswerShape::Field{field.name, field.isArray()});
  }
}

}  // namespace

AnswerShape AnswerShape::of(const host::PluginSchema& schema, const std::vector<std::string>& modes) {
  AnswerShape shape;
  std::set<std::string> episodeSeen, spellSeen;
  for (const std::string& code : modes) {
    const host::SchemaMode* mode = schema.findMode(code);
    if (mode == nullptr) continue;
    addFields(mode->outputEpisode, episodeSeen, shape.episodeFields);
    addFields(mode->outputSpell, spellSeen, shape.spellFields);
  }
  return shape;
}

void AnswerColumns::visit(const rapidjson::Value& response) {
  const std::size_t spell = spells_.size();
  spells_.push_back(recordOf(response, shape_.spellFields));
  lastSpellEpisodes_ = 0;
  auto episodes = response.FindMember("Episodes");
  if (episodes == response.MemberEnd() || !episodes->value.IsArray()) return;
  for (const rapidjson::Value& episode : episodes->value.GetArray()) {
    if (!episode.IsObject()) continue;
    episodes_.push_back(Episode{spell, recordOf(episode, shape_.episodeFields)});
    ++lastSpellEpisodes_;
  }
}

void AnswerColumns::addUnanswered(const std::string& spellId, const std::vector<std::string>& ids,
                                  const std::string& reason) {
  const std::size_t spell = spells_.size();
  AnswerRecord record;
  record.id = spellId;
  record.fields.resize(shape_.spellFields.size());
  record.errors.push_back(AnswerError{MARROWBY_FIELD_PLUGIN, reason, "", "", std::nullopt});
  spells_.push_back(std::move(record));
  for (const std::string& id : ids) {
    AnswerRecord episode;
    if (!id.empty()) episode.id = id;
    episode.fields.resize(shape_.episodeFields.size());
    episodes_.push_back(Episode{spell, std::move(episode)});
  }
  lastSpellEpisodes_ = ids.size();
}

void AnswerColumns::dropLastSpell() {
  if (spells_.empty()) return;
  spells_.pop_back();
  episodes_.resize(episodes_.size() - lastSpellEpisodes_);
  lastSpellEpisodes_ = 0;
}

}  // namespace marrowby::python
