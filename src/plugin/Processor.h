#pragma once
// The one object behind the exports: it owns the reference tables, the mode table and the seven
// mode processors. After Prepare has returned, Process and GetSchema only read it, so they may be
// called from several threads at once.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "marrowby/plugin.h"
#include "modes/IModeProcessor.h"
#include "modes/apc/APCProcessor.h"
#include "modes/criticalcare/ACCProcessor.h"
#include "modes/criticalcare/NCCProcessor.h"
#include "modes/criticalcare/PCCProcessor.h"
#include "modes/emergency/EMProcessor.h"
#include "modes/outpatient/NACProcessor.h"
#include "modes/renal/RenalProcessor.h"
#include "tables/ReferenceData.h"

namespace marrowby {

class Processor : public IProcessor {
 public:
  Processor() = default;
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;
  ~Processor() override = default;

  size_t Process(void* reserved, const char* request, char* buffer, size_t capacity) override;
  size_t GetSchema(char* buffer, size_t capacity) override;
  // Process that also records the grouping and answers it as the response's last member, "Trace".
  size_t Explain(const char* request, char* buffer, size_t capacity);
  // May raise TableLoadError.
  bool Prepare(const char* dataFolder) override;
  // Never throws: 1 ready, 0 not ready (message says why when it can, one reason per line: a mode
  // that could not prepare is the line "mode APC could not prepare" followed by one line per
  // binding the tables lack, such as APC: no list "ProcHier"), -1 a TableLoadError whose text is in
  // message.
  int PrepareChecked(const char* dataFolder, std::string& message);
  // The key of the reference tables for the next preparation, in place of the tableKey setting
  // (for tools that take the key from a file). Never printed or logged.
  void setTableKey(std::string key) { tableKeyOverride_ = std::move(key); }

  // The registered mode of a code, or null (always null before a good load).
  const IModeProcessor* findMode(std::string_view code) const;
  const ReferenceData& referenceData() const { return referenceData_; }
  const ModeTable& modeTable() const { return modeTable_; }

 private:
  // Declaration order is construction order; destruction runs in reverse.
  ReferenceData referenceData_;
  ModeTable modeTable_;
  RenalProcessor renal_;
  NCCProcessor ncc_;
  NACProcessor nac_;
  ACCProcessor acc_;
  APCProcessor apc_;
  EMProcessor em_;
  PCCProcessor pcc_;
  // Set once the tables loaded and the modes were registered; a further preparation is refused.
  bool registered_ = false;
  std::optional<std::string> tableKeyOverride_;

  // Prepare's work; a false result leaves its reason in why (when given). May raise TableLoadError.
  bool prepare(const char* dataFolder, std::string* why);
};

}  // namespace marrowby
