#pragma once
// Builds the JSON request of one spell from the cells of its rows, one row per episode, as the
// CSV header lays them out: the episode "Id", each scalar field with a non-empty cell, and each
// list field from its numbered columns or its one column of codes joined by ';' (empty elements
// before the last non-empty one keep their position; a list whose cells are all empty is
// absent). A date column's cells written as the layout's dates are sent as eight digits (see
// DateCells.h). With the schema applied, a missing field takes its default and upper-case fields are
// upper-cased. The builder keeps its storage from spell to spell, so that a worker building many
// requests allocates almost nothing.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/input/CsvRequests.h"

namespace marrowby::host {

class RequestBuilder {
 public:
  // REQUIRES: layout outlives the builder.
  RequestBuilder(const CsvLayout& layout, bool applySchema);
  RequestBuilder(const RequestBuilder&) = delete;
  RequestBuilder& operator=(const RequestBuilder&) = delete;

  // Starts the request of a spell. rules are those of mode, null for a mode the plug-in does not
  // know. REQUIRES: rules, when given, outlive the request.
  void start(std::string_view mode, std::string_view spellId, const ModeInputRules* rules);
  // Adds one episode from the cells of its row, in the header's columns (extra cells are
  // ignored, missing ones are empty). The cells need to stay valid only during the call.
  void addRow(const std::string_view* cells, std::size_t count);
  // Ends the request and returns it, NUL-terminated, valid until the next start().
  const char* finish();
  std::size_t length() const { return text_.size(); }
  // The rows of the request that miss a required field of the mode (before defaults).
  std::size_t rowsMissingRequired() const { return missing_; }
  // The fields of the row added last that took the schema's default, in the mode's order,
  // joined by ';' ("Age;SEX"); empty without the schema applied. Valid until the next addRow().
  const std::string& defaulted() const { return defaulted_; }

 private:
  struct Array {
    int id = -1;  // of the list among the layout's lists
    std::vector<std::string_view> elements;
  };
  struct Scalar {
    int column = -1;  // -1: a default
    std::string_view name;
    std::string_view value;
  };
  // Where the items of a mode's input field are found in a row.
  struct FieldPlace {
    int scalarColumn = -1;
    int arrayId = -1;
  };
  Array& array(int id);
  const std::vector<FieldPlace>& placesOf(const ModeInputRules& rules);
  // A text of the builder's own, valid until the next row.
  std::string& ownText();
  // True when the row misses a required field; applies defaults and upper-casing when asked.
  bool applyRules();

  const CsvLayout& layout_;
  bool applySchema_;
  const ModeInputRules* rules_ = nullptr;
  // Appends text as a JSON string, escaped as rapidjson's writer escapes it.
  void appendString(std::string_view text);

  std::string text_;  // the request so far
  bool firstRow_ = true;
  std::size_t missing_ = 0;
  std::string defaulted_;
  // The items of the row being added.
  std::string_view id_;
  bool hasId_ = false;
  std::vector<Scalar> scalars_;
  // The lists of the layout: each list column's list, and each list's name.
  std::vector<int> columnArray_;
  std::vector<std::string_view> arrayNames_;
  // The places of each mode's fields, found once per mode.
  std::vector<std::pair<const ModeInputRules*, std::vector<FieldPlace>>> places_;
  const std::vector<FieldPlace>* fieldPlaces_ = nullptr;
  std::vector<Array> arrays_;  // the first arrayCount_ are the row's
  std::size_t arrayCount_ = 0;
  std::deque<std::string> ownTexts_;  // the first ownCount_ are the row's
  std::size_t ownCount_ = 0;
};

}  // namespace marrowby::host
