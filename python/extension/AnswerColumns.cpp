#include "AnswerColumns.h"

#include <algorithm>
#include <functional>
#include <set>
#include "marrowby/protocol.h"

namespace marrowby::python {

namespace {

std::string_view viewOf(const rapidjson::Value& value) {
  return value.IsString() ? std::string_view(value.GetString(), value.GetStringLength()) : std::string_view();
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

AnswerColumns::AnswerColumns(const AnswerShape& shape) : shape_(shape) {
  for (std::size_t i = 0; i < shape.episodeFields.size(); ++i) {
    episodeFields_.emplace(shape.episodeFields[i].name, static_cast<std::uint32_t>(i));
  }
  for (std::size_t i = 0; i < shape.spellFields.size(); ++i) {
    spellFields_.emplace(shape.spellFields[i].name, static_cast<std::uint32_t>(i));
  }
  filled_.assign(std::max(shape.episodeFields.size(), shape.spellFields.size()), 0);
}

void AnswerColumns::clear() {
  spells_.clear();
  episodes_.clear();
  values_.clear();
  texts_.clear();
  errors_.clear();
  store_.clear();
  lastSpellEpisodes_ = 0;
  std::fill(filled_.begin(), filled_.end(), 0);
  records_ = 0;
}

AnswerText AnswerColumns::add(std::string_view text) {
  AnswerText added{store_.size(), text.size(), std::hash<std::string_view>()(text)};
  store_.append(text);
  return added;
}

AnswerText AnswerColumns::add(const rapidjson::Value& value) { return add(viewOf(value)); }

AnswerRecord AnswerColumns::record(const rapidjson::Value& object,
                                   const std::unordered_map<std::string_view, std::uint32_t>& fields) {
  AnswerRecord record;
  record.firstValue = values_.size();
  record.firstError = errors_.size();
  if (++records_ == 0) {
    std::fill(filled_.begin(), filled_.end(), 0);
    records_ = 1;
  }
  // A name that stands twice counts once, the first time, as a lookup by name finds it.
  bool seenId = false, seenSuccess = false, seenErrors = false;
  for (const auto& member : object.GetObject()) {
    const std::string_view name = viewOf(member.name);
    const rapidjson::Value& value = member.value;
    if (name == "Id") {
      if (!seenId && value.IsString()) {
        record.hasId = true;
        record.id = add(value);
      }
      seenId = true;
      continue;
    }
    if (name == "Success") {  // and an output field too, if the shape has one
      if (!seenSuccess) record.success = value.IsBool() && value.GetBool();
      seenSuccess = true;
    }
    if (name == "Errors") {
      if (!seenErrors && value.IsArray()) {
        for (const rapidjson::Value& entry : value.GetArray()) {
          if (!entry.IsObject()) continue;
          auto member = [&entry](const char* key) -> std::string_view {
            auto found = entry.FindMember(key);
            return found == entry.MemberEnd() ? std::string_view() : viewOf(found->value);
          };
          AnswerError error;
          error.field = add(member("Field"));
          error.message = add(member("Message"));
          error.value = add(member("Value"));
          error.index = add(member("Index"));
          auto section = entry.FindMember("Section");
          if (section != entry.MemberEnd()) {
            error.hasSection = true;
            error.section = add(section->value);
          }
          errors_.push_back(error);
        }
      }
      seenErrors = true;
      continue;
    }
    auto found = fields.find(name);
    if (found == fields.end()) continue;
    std::uint32_t& filled = filled_[found->second];
    if (filled == records_) continue;
    filled = records_;
    AnswerValue added;
    added.field = found->second;
    if (value.IsString()) {
      added.text = add(value);
    } else if (value.IsArray()) {
      added.isList = true;
      added.first = texts_.size();
      for (const rapidjson::Value& element : value.GetArray()) texts_.push_back(add(element));
      added.count = texts_.size() - added.first;
    } else {
      continue;  // neither a text nor a list: absent
    }
    values_.push_back(added);
  }
  record.valueCount = values_.size() - record.firstValue;
  record.errorCount = errors_.size() - record.firstError;
  return record;
}

void AnswerColumns::visit(const rapidjson::Value& response) {
  valuesBefore_ = values_.size();
  textsBefore_ = texts_.size();
  errorsBefore_ = errors_.size();
  storeBefore_ = store_.size();
  const std::size_t spell = spells_.size();
  spells_.push_back(record(response, spellFields_));
  lastSpellEpisodes_ = 0;
  auto episodes = response.FindMember("Episodes");
  if (episodes == response.MemberEnd() || !episodes->value.IsArray()) return;
  for (const rapidjson::Value& episode : episodes->value.GetArray()) {
    if (!episode.IsObject()) continue;
    episodes_.push_back(Episode{spell, record(episode, episodeFields_), AnswerText()});
    ++lastSpellEpisodes_;
  }
}

void AnswerColumns::addUnanswered(std::string_view spellId, const std::vector<std::string_view>& ids,
                                  std::string_view reason) {
  const std::size_t spell = spells_.size();
  AnswerRecord record;
  record.hasId = true;
  record.id = add(spellId);
  record.firstValue = values_.size();
  record.firstError = errors_.size();
  record.errorCount = 1;
  const AnswerText empty = add(std::string_view());
  errors_.push_back(AnswerError{add(MARROWBY_FIELD_PLUGIN), add(reason), empty, empty, false, AnswerText()});
  spells_.push_back(record);
  for (const std::string_view id : ids) {
    AnswerRecord episode;
    if (!id.empty()) {
      episode.hasId = true;
      episode.id = add(id);
    }
    episode.firstValue = values_.size();
    episode.firstError = errors_.size();
    episodes_.push_back(Episode{spell, episode, AnswerText()});
  }
  lastSpellEpisodes_ = ids.size();
}

void AnswerColumns::addLastSpellDefaulted(const std::vector<std::string>& defaulted) {
  const std::size_t first = episodes_.size() - lastSpellEpisodes_;
  for (std::size_t i = 0; i < lastSpellEpisodes_ && i < defaulted.size(); ++i) {
    episodes_[first + i].defaulted = add(defaulted[i]);
  }
}

void AnswerColumns::dropLastSpell() {
  if (spells_.empty()) return;
  spells_.pop_back();
  episodes_.resize(episodes_.size() - lastSpellEpisodes_);
  values_.resize(valuesBefore_);
  texts_.resize(textsBefore_);
  errors_.resize(errorsBefore_);
  store_.resize(storeBefore_);
  lastSpellEpisodes_ = 0;
}

}  // namespace marrowby::python
