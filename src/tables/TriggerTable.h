#pragma once
// The trigger table: section -> trigger type -> trigger code -> ordered triggers.
// References handed out stay valid until the next preparation (map nodes never move).

#include <algorithm>
#include <boost/unordered_map.hpp>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "containers/InternedText.h"
#include "containers/SingleInlineVector.h"
#include "containers/TextHash.h"
#include "tables/CodeList.h"
#include "tables/CodeLookupObserver.h"
#include "tables/RuleDefinition.h"

namespace marrowby {

struct TriggerEntry {
  InternedText hrg;
  InternedText errorCode;
  const RuleDefinition* entryRule = nullptr;
};

// The entries of one trigger, in file order. Nearly every trigger has a single entry, which is
// kept in place; only a second one moves the entries to the heap.
using TriggerEntries = SingleInlineVector<TriggerEntry>;

struct Trigger {
  const RuleDefinition* gateRule = nullptr;
  TriggerEntries entries;  // in file order
};

using TriggerList = std::vector<Trigger>;

// Trigger code -> TriggerList, for one section and trigger type. The lists live in a deque, so a
// reference to one stays valid while more codes are added.
class TriggerCodeMap {
 public:
  // Inlined as it was before its lookup hook: the lookup runs for most procedure codes of a record.
  __attribute__((always_inline)) const TriggerList* findCode(std::string_view code) const {
    const int32_t* index = index_.find(code);
    const TriggerList* list = index == nullptr ? nullptr : &lists_[static_cast<std::size_t>(*index)];
    if (CodeLookupObserver* observer = codeLookupObserver(); __builtin_expect(observer != nullptr, 0)) {
      observer->codeLookedUp(*this, code, list);
    }
    return list;
  }
  TriggerList& listFor(std::string_view code) { return lists_[positionFor(code)]; }
  // Asks memory for what a lookup of code reads first; changes nothing.
  void prefetch(std::string_view code) const { index_.prefetch(code); }
  // The position of code's list, adding an empty list when code is new. Positions count from 0
  // in the order codes were added.
  std::size_t positionFor(std::string_view code) {
    if (const int32_t* index = index_.find(code)) return static_cast<std::size_t>(*index);
    if (lists_.size() >= static_cast<std::size_t>(INT32_MAX)) {
      throw std::length_error("too many trigger codes");
    }
    index_.set(code, static_cast<int32_t>(lists_.size()));
    lists_.emplace_back();
    return lists_.size() - 1;
  }
  // REQUIRES: position < size().
  TriggerList& listAt(std::size_t position) { return lists_[position]; }
  std::size_t size() const { return lists_.size(); }
  // Calls f(code, list) for every code, in no particular order.
  template <class F>
  void forEachCode(F f) const {
    index_.forEach([&](std::string_view code, int32_t position) {
      f(code, lists_[static_cast<std::size_t>(position)]);
    });
  }

 private:
  CodeIndex index_;  // code -> position in lists_
  std::deque<TriggerList> lists_;
};

// Trigger type -> code map, for one section.
class TriggerSection {
 public:
  const TriggerCodeMap* findType(const std::string& type) const {
    auto it = types_.find(type);
    return it == types_.end() ? nullptr : &it->second;
  }
  TriggerCodeMap& typeFor(const std::string& type) { return types_[type]; }
  // Calls f(type, codeMap) for every trigger type of the section.
  template <class F>
  void forEachType(F f) const {
    for (const auto& [type, codes] : types_) f(type, codes);
  }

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
  // Calls f(section, triggerSection) for every section.
  template <class F>
  void forEachSection(F f) const {
    for (const auto& [name, section] : sections_) f(name, section);
  }

 private:
  boost::unordered_map<std::string, TriggerSection, TextHash> sections_;
};

}  // namespace marrowby
