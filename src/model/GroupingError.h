#pragma once
// One problem found while validating or grouping a record, written into the response's "Errors".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/CompactText.h"

namespace marrowby {

// Rows of the message table; the numbers are part of the response semantics.
enum class ErrorMessage : int32_t {
  None = 0,
  FreeText = 1,
  IsBlank = 2,
  IsInvalid = 3,
  UZ01InvalidPrimaryDiagnosis = 4,
  UZ02PoorlyCodedPrimaryDiagnosis = 5,
  NotUniqueInSpell = 6,
  SpellExceeds87Episodes = 7,
  RisesMoreThanExpected = 8,
  FallsInEpisodes = 9,
  InconsistentInSpell = 10,
  UZ05InvalidProcedure = 11,
  UZ06PoorlyCodedProcedure = 12,
  UZ14RenalError = 13,
  UZ11NeonatalError = 14,
  UZ21CcacInappropriate = 15,
  UZ13AccError = 16,
  UZ03DiagnosisConflictsWithAge = 17,
  UZ04DiagnosisConflictsWithSite = 18,
  UZ15BurnsUnspecified = 19,
};

enum class ErrorSection : int32_t { Episode = 0, Spell = 1 };

// The table text of a message code ("" for None and for codes outside the table).
std::string_view errorMessageText(ErrorMessage message);
// "episode" or "spell".
std::string_view errorSectionText(ErrorSection section);

// A position written as a decimal text ("%d"), or the empty text: held by value, so that an error
// keeps a number rather than a text of its own.
class IndexText {
 public:
  IndexText() = default;
  explicit IndexText(int position);
  std::string_view view() const { return {digits_, length_}; }
  operator std::string_view() const { return view(); }
  operator std::string() const { return std::string(view()); }

 private:
  char digits_[12] = {};  // "-2147483648" at most
  std::size_t length_ = 0;
};

struct GroupingError {
  // Mostly short texts (an item name, an empty value or a code), of which a long spell holds a
  // dozen per episode: each in the room of half a std::string.
  CompactText field;
  CompactText value;  // for FreeText: the message text itself
  ErrorMessage message = ErrorMessage::None;
  ErrorSection section = ErrorSection::Episode;

  // The decimal position, or empty.
  IndexText index() const { return hasPosition_ ? IndexText(position_) : IndexText(); }

  // With position: the index is written in decimal ("%d").
  GroupingError(std::string_view field, std::string_view value, int index, ErrorMessage message,
                ErrorSection section);
  // Without position: the index is empty.
  GroupingError(std::string_view field, std::string_view value, ErrorMessage message,
                ErrorSection section);
  // Free text: message FreeText, section Episode, the text kept in value.
  GroupingError(std::string_view field, std::string_view text);

  // What the response writes as "Message", "Value" and "Index".
  std::string_view responseMessage() const;
  std::string_view responseValue() const;
  IndexText responseIndex() const;

 private:
  // An error holds many of these, and a spell of empty episodes many errors: a number with a
  // mark costs a quarter of a text.
  int32_t position_ = 0;
  bool hasPosition_ = false;
};

}  // namespace marrowby
