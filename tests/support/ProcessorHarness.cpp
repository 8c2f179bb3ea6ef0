#include "support/ProcessorHarness.h"

#include <vector>

namespace marrowby::testing {

PreparedProcessor::PreparedProcessor(const TableRows& rows)
    : folder_(rows), processor_(std::make_unique<Processor>()) {
  prepared_ = processor_->Prepare(folder_.path().c_str());
}

std::string PreparedProcessor::process(const std::string& request) {
  return processRequest(*processor_, request);
}

std::string processRequest(IProcessor& processor, const std::string& request) {
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    size_t n = processor.Process(nullptr, request.c_str(), buffer.data(), buffer.size());
    if (n == 0) return std::string();
    if (n < buffer.size()) return std::string(buffer.data(), n - 1);
    buffer.resize(n + 1);
  }
}

std::string spellRequest(std::string_view mode, std::string_view episodes,
                         std::string_view extraEpisodeItems) {
  std::string text = R"({"Group":")";
  text.append(mode).append("\",");
  if (!extraEpisodeItems.empty()) {
    text.append(R"("ExtraEpisodeItems":)").append(extraEpisodeItems).append(",");
  }
  text.append(R"("Spell":{"Episodes":[)").append(episodes).append("]}}");
  return text;
}

}  // namespace marrowby::testing
