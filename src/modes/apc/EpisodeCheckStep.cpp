#include "modes/apc/EpisodeCheckStep.h"

#include <cctype>

#include "model/ItemNames.h"

namespace marrowby {

void upperCaseCodes(TextList& codes) {
  for (std::string& code : codes) {
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
}

bool EpisodeCheckStep::run(Record& episode) const {
  if (validator_ == nullptr) return false;
  bool ok = true;

  if (const std::string* id = episode.findValue(item::Id); id == nullptr || id->empty()) {
    episode.addError(GroupingError(item::Id, "", ErrorMessage::IsBlank, ErrorSection::Episode));
    ok = false;
  }

  TextList& diagnoses = episode.array(item::Diagnosis);
  if (diagnoses.empty() || diagnoses.front().empty()) {
    episode.addError(
        GroupingError(item::Diagnosis, "", 0, ErrorMessage::IsBlank, ErrorSection::Episode));
    ok = false;
  } else {
    upperCaseCodes(diagnoses);
  }

  upperCaseCodes(episode.array(item::Procedure));

  const bool valid = validator_->validate(episode);
  return valid && ok;
}

}  // namespace marrowby
