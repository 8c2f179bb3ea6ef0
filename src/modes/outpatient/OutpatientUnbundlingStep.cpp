#include "modes/outpatient/OutpatientUnbundlingStep.h"

#include <string>

#include "model/GroupingCodes.h"
#include "model/ItemNames.h"
#include "modes/common/CountedHrg.h"
#include "modes/common/DayCount.h"
#include "rules/Gate.h"
#include "trace/Trace.h"

namespace marrowby {
namespace {

constexpr std::string_view kRehabSection = "Urehab";

}  // namespace

OutpatientUnbundlingStep::OutpatientUnbundlingStep(const RuleEngine& engine, const CodeDeleteLogic& deletion,
                                                   Bindings bind) {
  engine_ = &engine;
  deletion_ = &deletion;
  codeMaps_.fill(nullptr);
  sectionsBound_ = 0;
  // Every section is asked for, so that each missing one is named.
  for (std::size_t s = 0; s < kSections.size(); ++s) {
    codeMaps_[s] = bind.codeMap(std::string(kSections[s]), "OPCS");
    if (codeMaps_[s] != nullptr) ++sectionsBound_;
  }
}

bool OutpatientUnbundlingStep::run(Record& record) const {
  const trace::StepScope traced(record, "outpatient unbundling");
  if (!bound()) return false;
  bool result = true;
  TextList& procedures = record.ensureArray(item::Procedure);
  writeGateField(record, item::Procedure);
  TriggerMatch match;
  // Created at the first match, as an attendance without one answers without the list.
  TextList* unbundled = nullptr;
  // Deletion blanks later elements as the walk goes, so each element is read when it is reached.
  for (std::size_t p = 0; p < procedures.size(); ++p) {
    if (procedures[p].empty()) continue;
    const std::string code = procedures[p];
    writeGatePosition(record, static_cast<int64_t>(p));

    std::size_t section = 0;
    for (; section < kSections.size(); ++section) {
      if (engine_->findTrigger(record, codeMaps_[section]->findCode(code), match, false)) break;
    }
    if (section == kSections.size()) continue;

    const TriggerEntry& entry = *match.entry;
    if (unbundled == nullptr) unbundled = &record.ensureArray(item::UnbundledHRG);
    if (entry.hrg == kUngroupedHrg) {
      result = false;
      if (entry.errorCode == "UZ05") {
        record.addError(GroupingError(item::Procedure, code, static_cast<int>(p),
                                      ErrorMessage::UZ05InvalidProcedure, ErrorSection::Episode));
      } else if (entry.errorCode == "UZ06") {
        record.addError(GroupingError(item::Procedure, code, static_cast<int>(p),
                                      ErrorMessage::UZ06PoorlyCodedProcedure,
                                      ErrorSection::Episode));
      }
      unbundled->emplace_back(kUngroupedHrg);
    } else if (kSections[section] == kRehabSection) {
      unbundled->push_back(countedHrg(entry.hrg, dayCountOrOne(record, item::REHABILITATIONDAYS)));
    } else {
      unbundled->push_back(entry.hrg);
    }
    // A combined code is kept with the original procedures, which are restored after grouping.
    if (code.find('+') != std::string::npos) record.appendToArray(item::ProcedureOld, code);
    deletion_->deleteMatchedCodes(p, match, procedures);
  }
  return result;
}

}  // namespace marrowby
