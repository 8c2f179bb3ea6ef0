#include "tables/Bindings.h"

namespace marrowby {

const CodeList* Bindings::list(const std::string& name) const {
  const CodeList* found = data_->findList(name);
  if (found == nullptr) this->name("no list \"" + name + "\"");
  return stopped() ? nullptr : found;
}

const ValidationList* Bindings::validationList(const std::string& name) const {
  const ValidationList* found = data_->findValidationList(name);
  if (found == nullptr) this->name("no validation list \"" + name + "\"");
  return found;
}

const TriggerCodeMap* Bindings::codeMap(const std::string& section, const std::string& type) const {
  const TriggerSection* found = data_->triggerTable.findSection(section);
  if (found == nullptr) {
    name("no trigger section \"" + section + "\"");
    return nullptr;
  }
  return typeOf(*found, section, type);
}

const TriggerSection* Bindings::optionalSection(const std::string& section) const {
  return data_->triggerTable.findSection(section);
}

const TriggerCodeMap* Bindings::typeOf(const TriggerSection& found, const std::string& section,
                                       const std::string& type) const {
  const TriggerCodeMap* map = found.findType(type);
  if (map == nullptr) name("trigger section \"" + section + "\" has no trigger type \"" + type + "\"");
  return stopped() ? nullptr : map;
}

}  // namespace marrowby
