#pragma once
// The supplementary codes: the approach and site codes (lists "Approach" and "Site") that may
// follow a procedure code and qualify it. Bound once per mode by its rule engine; the code
// deletion takes the engine's copy. The two users differ on the empty text, and each has its own
// predicate: rule evaluation passes over blank elements as it passes over supplementary ones,
// while code deletion never treats a blank as a code to consume.

#include <string_view>

#include "tables/Bindings.h"

namespace marrowby {

class SupplementaryCodes {
 public:
  SupplementaryCodes() = default;  // no lists: no code is supplementary
  // Binds "Approach", then "Site"; either may be missing (bound() is then false), and the one found
  // still counts.
  explicit SupplementaryCodes(Bindings bind)
      : approach_(bind.list("Approach")), site_(bind.list("Site")) {}
  bool bound() const { return approach_ != nullptr && site_ != nullptr; }

  // A non-empty code of "Approach" or "Site" (the empty text never is, whatever the lists hold).
  bool isSupplementaryCode(std::string_view code) const {
    return !code.empty() && inLists(code);
  }
  // The empty text, or a code of "Approach" or "Site".
  bool isSupplementaryOrEmpty(std::string_view code) const {
    return code.empty() || inLists(code);
  }

 private:
  bool inLists(std::string_view code) const {
    return (approach_ != nullptr && approach_->contains(code)) ||
           (site_ != nullptr && site_->contains(code));
  }

  const CodeList* approach_ = nullptr;
  const CodeList* site_ = nullptr;
};

}  // namespace marrowby
