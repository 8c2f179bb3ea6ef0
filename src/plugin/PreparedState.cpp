#include "plugin/PreparedState.h"

#include <map>
#include <utility>

#include "tables/TableLoaders.h"

namespace marrowby {

void addReason(std::string* why, const std::string& reason) {
  if (why == nullptr) return;
  if (!why->empty()) *why += '\n';
  *why += reason;
}

Preparation buildPreparedState(const std::string& folder, const std::string& key, std::string* why) {
  auto state = std::make_unique<PreparedState>();
  bool loaded = true;
  for (const TableFile& table : kTableFiles) {
    // The folder is a plain prefix: no separator is inserted before the file names.
    const std::string path = folder + table.fileName;
    if (!table.load(state->referenceData, path, key, nullptr)) {
      loaded = false;
      addReason(why, "cannot read \"" + path + "\"");
    }
  }
  if (!loaded) return {};

  ModeProcessorBase* const modes[] = {&state->renal, &state->nac, &state->apc, &state->ncc,
                                      &state->acc,   &state->em,  &state->pcc};
  std::map<std::string, ModeProcessorBase*> byCode;
  for (ModeProcessorBase* mode : modes) {
    state->modeTable.emplace(mode->Code(), mode);
    byCode.emplace(mode->Code(), mode);
  }
  // Ordered by code as the mode table is, so the modes are prepared in ascending code order.
  bool prepared = true;
  for (auto& [code, mode] : byCode) {
    if (!mode->Prepare(state->referenceData)) {
      prepared = false;
      addReason(why, "mode " + code + " could not prepare");
      for (const std::string& missing : mode->missingBindings()) addReason(why, missing);
    }
  }
  return {std::move(state), prepared};
}

}  // namespace marrowby
