#include "plugin/PreparedState.h"

#include <map>
#include <utility>

#include "tables/TableLoaders.h"

namespace marrowby {

Preparation buildPreparedState(const std::string& folder, const std::string& key) {
  auto state = std::make_unique<PreparedState>();
  Status status;
  for (const TableFile& table : kTableFiles) {
    // The folder is a plain prefix: no separator is inserted before the file names.
    const std::string path = folder + table.fileName;
    if (!table.load(state->referenceData, path, key, nullptr)) {
      status.addReason("cannot read \"" + path + "\"");
    }
  }
  if (!status.ok()) return {nullptr, std::move(status)};

  ModeProcessorBase* const modes[] = {&state->renal, &state->nac, &state->apc, &state->ncc,
                                      &state->acc,   &state->em,  &state->pcc};
  std::map<std::string, ModeProcessorBase*> byCode;
  for (ModeProcessorBase* mode : modes) {
    state->modeTable.emplace(mode->Code(), mode);
    byCode.emplace(mode->Code(), mode);
  }
  // Ordered by code as the mode table is, so the modes are prepared in ascending code order.
  for (auto& [code, mode] : byCode) {
    if (!mode->Prepare(state->referenceData)) {
      status.addReason("mode " + code + " could not prepare");
      for (const std::string& missing : mode->missingBindings()) status.addReason(missing);
    }
  }
  return {std::move(state), std::move(status)};
}

}  // namespace marrowby
