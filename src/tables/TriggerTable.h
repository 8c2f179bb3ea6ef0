#pragma once
// The trigger table: section -> trigger type -> trigger code -> ordered triggers.
// References handed out stay valid until the next preparation (map nodes never move).

#include <boost/unordered_map.hpp>
#include <string>
#include <vector>

#include "tables/InternedText.h"
#include "tables/RuleDefinition.h"
#include "tables/TextHash.h"

namespace marrowby {

struct TriggerEntry {
  InternedText hrg;
  InternedText errorCode;
  const RuleDefinition* entryRule = nullptr;
};

struct Trigger {
  const RuleDefinition* gateRule = nullptr;
  std::vector<TriggerEntry> entries;  // in file order
};

using TriggerList = std::vector<Trigger>;

// Trigger code -> TriggerList, for one section and trigger type.
class TriggerCodeMap {
 public:
  const TriggerList* findCode(const std::string& code) const {
    auto it = codes_.find(code);
    return it == codes_.end() ? nullptr : &it->second;
  }
  TriggerList& listFor(const std::string& code) { return codes_[code]; }
  std::size_t size() const { return codes_.size(); }

 private:
  boost::unordered_map<std::string, TriggerList, TextHash> codes_;
};

// Trigger type -> code map, for one section.
class TriggerSection {
 public:
  const TriggerCodeMap* findType(const std::string& type) const {
    auto it = types_.find(type);
    return it == types_.end() ? nullptr : &it->second;
  }
  TriggerCodeMap& typeFor(const std::string& type) { return types_[type]; }

 private:
  boost::unordered_map<std::string, TriggerCodeMap, TextHash> types_;
};

class TriggerTable {
 public:
  const TriggerSection* findSection(const std::string& section) const {
    auto it = sections_.find(section);
    return it == sections_.end() ? nullptr : &it->second;
  }
  // The code map of (section, type), or null when either is missing.
  const TriggerCodeMap* findCodeMap(const std::string& section, const std::string& type) const {
    const TriggerSection* s = findSection(section);
    return s ? s->findType(type) : nullptr;
  }
  TriggerSection& sectionFor(const std::string& section) { return sections_[section]; }
  void clear() { sections_.clear(); }
  std::size_t size() const { return sections_.size(); }

 private:
  boost::unordered_map<std::string, TriggerSection, TextHash> sections_;
};

}  // namespace marrowby
