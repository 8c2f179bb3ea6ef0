#include "modes/apc/EpisodeCheckStep.h"

#include "model/ItemNames.h"
#include "model/UpperCase.h"
#include "trace/Trace.h"

namespace marrowby {

bool EpisodeCheckStep::run(Record& episode) const {
  const trace::StepScope traced(episode, "episode check");
  if (validator_ == nullptr) return false;
  bool ok = true;

  if (const std::string* id = episode.findValue(item::Id); id == nullptr || id->empty()) {
    episode.addError(GroupingError(item::Id, "", ErrorMessage::IsBlank, ErrorSection::Episode));
    ok = false;
  }

  TextList& diagnoses = episode.ensureArray(item::Diagnosis);
  if (diagnoses.empty() || diagnoses.front().empty()) {
    episode.addError(
        GroupingError(item::Diagnosis, "", 0, ErrorMessage::IsBlank, ErrorSection::Episode));
    ok = false;
  } else {
    upperCaseInPlace(diagnoses);
  }

  upperCaseInPlace(episode.ensureArray(item::Procedure));

  const bool valid = validator_->validate(episode);
  return valid && ok;
}

}  // namespace marrowby
