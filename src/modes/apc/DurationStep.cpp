#include "modes/apc/DurationStep.h"

#include <cstdint>
#include <string>

#include "model/ItemNames.h"
#include "model/Numbers.h"
#include "trace/Trace.h"

namespace marrowby {

bool DurationStep::run(Record& episode) const {
  const trace::StepScope traced(episode, "duration");
  const std::string stated = episode.ensureValue(item::EpiDur);
  episode.setValue(item::EpiDurValue, stated);

  const std::string criticalCare = episode.ensureValue(item::CRITICALCAREDAYS);
  const std::string rehabilitation = episode.ensureValue(item::REHABILITATIONDAYS);
  const std::string palliative = episode.ensureValue(item::SPCDAYS);
  // Wide enough that no combination of day counts can overflow.
  int64_t net = int64_t{atoiText(stated)} - atoiText(criticalCare) - atoiText(rehabilitation) -
                atoiText(palliative);
  if (net < 0) net = 0;
  const std::string netText = decimalText(net);
  episode.setValue(item::EpiDur, netText);

  TextList& days = episode.ensureArray(item::EpiDurArray);
  days.reserve(days.size() + 4);
  days.push_back(netText);
  days.push_back(criticalCare);
  days.push_back(rehabilitation);
  days.push_back(palliative.empty() ? std::string("0") : palliative);

  const std::string* patientClass = episode.findValue(item::CLASSPAT);
  const bool zeroDayOrdinary = net == 0 && patientClass != nullptr && *patientClass == "1";
  episode.setValue(item::ReportingEpiDur, zeroDayOrdinary ? std::string("1") : netText);
  return true;
}

}  // namespace marrowby
