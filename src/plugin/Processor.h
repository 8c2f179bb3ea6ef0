#pragma once
// The one object behind the exports: it owns the prepared state (the reference tables, the seven
// mode processors and the mode table), built whole by the first preparation whose tables all
// load. After Prepare has returned, Process and GetSchema only read it, so they may be called from
// several threads at once.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "containers/Status.h"
#include "marrowby/plugin.h"
#include "modes/IModeProcessor.h"
#include "plugin/PreparedState.h"
#include "tables/ReferenceData.h"

namespace marrowby {

class Processor : public IProcessor {
 public:
  Processor() = default;
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;
  ~Processor() override { clearTableKey(); }

  size_t Process(void* reserved, const char* request, char* buffer, size_t capacity) override;
  size_t GetSchema(char* buffer, size_t capacity) override;
  // Process that also records the grouping and answers it as the response's last member, "Trace".
  size_t Explain(const char* request, char* buffer, size_t capacity);
  // False when not ready; raises the TableLoadError of a loader when no table before it was
  // damaged.
  bool Prepare(const char* dataFolder) override;
  // Never throws: 1 ready; 0 not ready (a table cannot be read, a mode could not prepare, already
  // prepared, no folder); -1 a table refused for what it holds (damaged, deciphering to no table
  // text, or naming a missing rule or list). message says why, one reason per line (see
  // Preparation): a mode that could not prepare is the line "mode APC could not prepare" followed
  // by one line per binding the tables lack, such as APC: no list "ProcHier".
  int PrepareChecked(const char* dataFolder, std::string& message);
  // The key of the reference tables for the next preparation, in place of the tableKey setting
  // (for hosts that hand the key over, and tools that take it from a file). The processor keeps
  // its copy until that preparation has deciphered the tables, and then wipes it. Never printed
  // or logged.
  void setTableKey(std::string_view key);
  // Wipes the key given by setTableKey, when a preparation did not take it.
  void clearTableKey();

  // The registered mode of a code, or null (always null before a good load).
  const IModeProcessor* findMode(std::string_view code) const;
  // Empty tables and no modes until a preparation's tables all loaded.
  const ReferenceData& referenceData() const;
  const ModeTable& modeTable() const;

 private:
  // Set once, by the first preparation whose tables all loaded; a further preparation is refused,
  // since requests in flight may be reading it.
  std::unique_ptr<const PreparedState> state_;
  std::optional<std::string> tableKeyOverride_;

  // The work of Prepare and PrepareChecked: builds and keeps the state when the tables loaded.
  // Raises nothing of the tables' own (a loader's TableLoadError comes back in the result).
  Preparation prepareFolder(const char* dataFolder);
};

}  // namespace marrowby
