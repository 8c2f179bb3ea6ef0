#pragma once
// A Processor of its own (not the process-wide one behind the exports), prepared from rows given in
// the test, with a helper that sends one request and returns the response text.

#include <memory>
#include <string>
#include <string_view>

#include "plugin/Processor.h"
#include "support/TableFixture.h"

namespace marrowby::testing {

class PreparedProcessor {
 public:
  // Writes the tables and calls Prepare; prepared() tells the result (a TableLoadError propagates).
  explicit PreparedProcessor(const TableRows& rows);
  bool prepared() const { return prepared_; }
  Processor& processor() { return *processor_; }
  // Sends request through IProcessor::Process with a buffer large enough for any response and
  // returns the response without its NUL.
  std::string process(const std::string& request);

 private:
  TableFolder folder_;
  std::unique_ptr<Processor> processor_;
  bool prepared_ = false;
};

// The response text of one request on any processor (grows the buffer until it fits).
std::string processRequest(IProcessor& processor, const std::string& request);

// The request of one spell in mode: {"Group":mode,"ExtraEpisodeItems":extraEpisodeItems,
// "Spell":{"Episodes":[episodes]}}, where episodes are JSON objects joined by commas and
// extraEpisodeItems a JSON array text, left out when empty.
std::string spellRequest(std::string_view mode, std::string_view episodes,
                         std::string_view extraEpisodeItems = "");

}  // namespace marrowby::testing
