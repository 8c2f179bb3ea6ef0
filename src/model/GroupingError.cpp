#include "model/GroupingError.h"

namespace marrowby {
namespace {

constexpr std::string_view kMessages[] = {
    "",
    "Backwards compatibility",
    "is blank",
    "is invalid",
    "UZ01 - Invalid Primary Diagnosis",
    "UZ02 - Poorly Coded Primary Diagnosis",
    "is not unique in the spell",
    "Spell exceeds 87 episodes",
    "rises by more than expected in the spell",
    "falls in episodes in the spell",
    "is inconsistent in spell",
    "UZ05 - Invalid procedure for Casemix grouping purposes",
    "UZ06 - Poorly coded procedure for Casemix grouping purposes",
    "UZ14 - Renal (NRD) Error",
    "UZ11 - Neonatal Critical Care Error",
    "UZ21 - CCAC Inappropriate for NCC",
    "UZ13 - ACC grouping error",
    "UZ03 - Diagnosis Conflicts with Age",
    "UZ04 - Diagnosis Conflicts with Anatomical Site",
    "UZ15 - Burns primary diagnosis code of unspecified body region or with no subsequent total "
    "body surface area(TBSA) code",
};

}  // namespace

std::string_view errorMessageText(ErrorMessage message) {
  auto code = static_cast<int32_t>(message);
  if (code < 0 || code >= static_cast<int32_t>(std::size(kMessages))) return {};
  return kMessages[code];
}

std::string_view errorSectionText(ErrorSection section) {
  switch (section) {
    case ErrorSection::Episode: return "episode";
    case ErrorSection::Spell: return "spell";
  }
  return {};
}

IndexText::IndexText(int position) {
  // Written backwards from the last digit; the magnitude as unsigned, so that INT_MIN has one.
  char reversed[sizeof digits_];
  std::size_t n = 0;
  unsigned magnitude = position < 0 ? 0u - static_cast<unsigned>(position) : static_cast<unsigned>(position);
  do {
    reversed[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (position < 0) reversed[n++] = '-';
  for (std::size_t i = 0; i < n; ++i) digits_[i] = reversed[n - 1 - i];
  length_ = n;
}

GroupingError::GroupingError(std::string_view field_, std::string_view value_, int index_,
                             ErrorMessage message_, ErrorSection section_)
    : field(field_), value(value_), message(message_), section(section_), position_(index_),
      hasPosition_(true) {}

GroupingError::GroupingError(std::string_view field_, std::string_view value_,
                             ErrorMessage message_, ErrorSection section_)
    : field(field_), value(value_), message(message_), section(section_) {}

GroupingError::GroupingError(std::string_view field_, std::string_view text)
    : field(field_), value(text), message(ErrorMessage::FreeText), section(ErrorSection::Episode) {}

std::string_view GroupingError::responseMessage() const {
  return message == ErrorMessage::FreeText ? value.view() : errorMessageText(message);
}
std::string_view GroupingError::responseValue() const {
  return message == ErrorMessage::FreeText ? std::string_view() : value.view();
}
IndexText GroupingError::responseIndex() const {
  return message == ErrorMessage::FreeText ? IndexText() : index();
}

}  // namespace marrowby
