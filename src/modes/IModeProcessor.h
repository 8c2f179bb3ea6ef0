#pragma once
// The interface of one grouping mode. The slot order of the virtual operations is fixed.
// Prepare runs once; Process is const, so a prepared mode serves requests on many threads at once
// and keeps no per-request state in its members.

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Record.h"
#include "tables/Bindings.h"
#include "tables/ReferenceData.h"

namespace marrowby {

// A mode's field names in order, each resolved to its data item when added (at preparation), so that
// answering a request reads no name.
class FieldList {
 public:
  using const_iterator = std::vector<std::string>::const_iterator;

  FieldList() = default;
  FieldList(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) push_back(name);
  }
  FieldList(const std::vector<std::string>& names) {  // NOLINT: a list of names reads as one
    for (const std::string& name : names) push_back(name);
  }

  void push_back(std::string_view name) {
    names_.emplace_back(name);
    ids_.push_back(DataItemRegistry::idOf(name));
  }
  void emplace_back(std::string_view name) { push_back(name); }

  // The i-th name with its id; valid while the list is not changed. REQUIRES: i < size().
  ItemName item(std::size_t i) const { return {names_[i], ids_[i]}; }
  const std::vector<std::string>& names() const { return names_; }
  operator const std::vector<std::string>&() const { return names_; }  // NOLINT

  const_iterator begin() const { return names_.begin(); }
  const_iterator end() const { return names_.end(); }
  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }
  const std::string& operator[](std::size_t i) const { return names_[i]; }

  friend bool operator==(const FieldList& a, const FieldList& b) { return a.names_ == b.names_; }
  friend bool operator!=(const FieldList& a, const FieldList& b) { return !(a == b); }

 private:
  std::vector<std::string> names_;
  std::vector<ItemId> ids_;  // parallel to names_
};

class IModeProcessor {
 public:
  virtual ~IModeProcessor() = default;
  virtual const char* Code() const = 0;
  virtual const char* Description() const = 0;
  // REQUIRES: data outlives the mode (the Processor owns both). Appends to the four field lists.
  virtual bool Prepare(const ReferenceData& data) = 0;
  // True when the mode ran, whatever the grouping outcome; may raise EngineError.
  virtual bool Process(Spell& spell) const = 0;
  // The lists stay valid for the life of the mode.
  virtual const FieldList& OutputSpellFields() const = 0;
  virtual const FieldList& OutputEpisodeFields() const = 0;
  virtual const FieldList& InputSpellFields() const = 0;
  virtual const FieldList& InputEpisodeFields() const = 0;
  virtual int MaxEpisodes() const = 0;
  virtual bool HideSpellOutput() const = 0;
};

// Holds the four field lists that every mode owns, and what its last Prepare could not bind; the
// constants stay with each mode.
class ModeProcessorBase : public IModeProcessor {
 public:
  const FieldList& OutputSpellFields() const override { return outputSpellFields_; }
  const FieldList& OutputEpisodeFields() const override { return outputEpisodeFields_; }
  const FieldList& InputSpellFields() const override { return inputSpellFields_; }
  const FieldList& InputEpisodeFields() const override { return inputEpisodeFields_; }
  // One line per binding that the tables lacked at the last Prepare, such as
  // APC: no list "ProcHier"; empty when everything bound. A field check's validation list is one
  // of them, though the mode prepares without it.
  const std::vector<std::string>& missingBindings() const { return missingBindings_; }

 protected:
  // Builds a mode's steps whole as Steps(args..., log) with a log named after the mode, keeps what
  // the tables lack in missingBindings(), and sets bound to whether every step bound.
  template <class Steps, class... Args>
  std::unique_ptr<const Steps> buildSteps(bool& bound, Args&&... args) {
    BindingLog log(Code());
    auto steps = std::make_unique<const Steps>(std::forward<Args>(args)..., log);
    missingBindings_ = log.missing();
    bound = !log.stopped();
    return steps;
  }

  // Appends item names (the constants of model/ItemNames.h) to one of the field lists.
  static void appendFields(FieldList& list, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) list.emplace_back(name);
  }

  std::vector<std::string> missingBindings_;
  FieldList outputSpellFields_;
  FieldList outputEpisodeFields_;
  FieldList inputSpellFields_;
  FieldList inputEpisodeFields_;
};

// Mode code to mode, ordered by byte-wise comparison of the codes; the modes are not owned.
using ModeTable = std::map<std::string, IModeProcessor*, std::less<>>;

}  // namespace marrowby
