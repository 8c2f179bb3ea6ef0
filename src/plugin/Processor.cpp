// The processor's operations: preparation (the prepared state, built whole and kept once its
// tables all loaded), and the request and schema exports, which serve from its mode table.
#include "plugin/Processor.h"

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "plugin/RequestProcessing.h"
#include "plugin/SchemaWriter.h"
#include "tables/TableKey.h"
#include "tables/TableLoadError.h"
#include "trace/Trace.h"
#include "trace/TraceRecorder.h"

namespace marrowby {
namespace {

// What an unprepared processor serves from.
const ReferenceData& noTables() {
  static const ReferenceData empty;
  return empty;
}

const ModeTable& noModes() {
  static const ModeTable empty;
  return empty;
}

}  // namespace

bool Processor::Prepare(const char* dataFolder) {
  Preparation preparation = prepareFolder(dataFolder);
  if (preparation.loadError) throw *preparation.loadError;
  return preparation.status.ok();
}

int Processor::PrepareChecked(const char* dataFolder, std::string& message) {
  message.clear();
  try {
    const Preparation preparation = prepareFolder(dataFolder);
    message = preparation.status.message();
    if (preparation.tablesRefused) return -1;
    return preparation.status.ok() ? 1 : 0;
  } catch (const std::bad_alloc&) {
    message = "out of memory while preparing";
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    message = "preparation failed";
  }
  return 0;
}

void Processor::setTableKey(std::string_view key) {
  clearTableKey();
  tableKeyOverride_.emplace(key);
}

void Processor::clearTableKey() {
  if (!tableKeyOverride_) return;
  wipeTableKey(*tableKeyOverride_);
  tableKeyOverride_.reset();
}

Preparation Processor::prepareFolder(const char* dataFolder) {
  // The one copy of the key that the preparation works with; it is wiped, with the processor's
  // own, once the tables are deciphered, however the preparation ends.
  std::string key = tableKeyOverride_ ? std::string(*tableKeyOverride_) : tableKey();
  const TableKeyWipe wipeKey(key);
  clearTableKey();
  Preparation refused;
  if (state_) {
    refused.status = Status::Error("already prepared");
    return refused;
  }
  if (dataFolder == nullptr) {
    refused.status = Status::Error("no data folder given: the folder is a null pointer");
    return refused;
  }
  if (!isValidTableKeyLength(key)) {
    refused.status = Status::Error("the table key length is wrong: it must be 1 to 56 bytes");
    return refused;
  }
  Preparation preparation = buildPreparedState(dataFolder, key);
  state_ = std::move(preparation.state);
  return preparation;
}

const ReferenceData& Processor::referenceData() const {
  return state_ ? state_->referenceData : noTables();
}

const ModeTable& Processor::modeTable() const { return state_ ? state_->modeTable : noModes(); }

const IModeProcessor* Processor::findMode(std::string_view code) const {
  const ModeTable& modes = modeTable();
  auto it = modes.find(code);
  return it == modes.end() ? nullptr : it->second;
}

size_t Processor::Process(void*, const char* request, char* buffer, size_t capacity) {
  return serveRequest(modeTable(), request, buffer, capacity);
}

size_t Processor::Explain(const char* request, char* buffer, size_t capacity) {
  if (!buffer || capacity < kMinimumResponseCapacity) return 0;
  TraceRecorder trace(referenceData());
  const trace::ActiveRecorder active(&trace);
  return serveTracedRequest(modeTable(), request, buffer, capacity, trace);
}

size_t Processor::GetSchema(char* buffer, size_t capacity) {
  try {
    return writeSchema(modeTable(), buffer, capacity);
  } catch (...) {
    return 0;
  }
}

}  // namespace marrowby
