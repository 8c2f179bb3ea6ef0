// The processor's operations: preparation (the six tables in their fixed order, then the modes,
// registered and prepared only after every table loaded), and the request and schema exports,
// which serve from the mode table.
#include "plugin/Processor.h"

#include <exception>
#include <map>
#include <new>
#include <string>

#include "plugin/RequestProcessing.h"
#include "plugin/SchemaWriter.h"
#include "tables/TableKey.h"
#include "tables/TableLoadError.h"
#include "tables/TableLoaders.h"
#include "trace/Trace.h"
#include "trace/TraceRecorder.h"

namespace marrowby {
namespace {

// Reasons are one per line.
void addReason(std::string* why, const std::string& reason) {
  if (why == nullptr) return;
  if (!why->empty()) *why += '\n';
  *why += reason;
}

}  // namespace

bool Processor::Prepare(const char* dataFolder) { return prepare(dataFolder, nullptr); }

int Processor::PrepareChecked(const char* dataFolder, std::string& message) {
  message.clear();
  try {
    return prepare(dataFolder, &message) ? 1 : 0;
  } catch (const TableLoadError& error) {
    message = error.what();
    return -1;
  } catch (const std::bad_alloc&) {
    message = "out of memory while preparing";
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    message = "preparation failed";
  }
  return 0;
}

bool Processor::prepare(const char* dataFolder, std::string* why) {
  // Modes keep references into the tables and have appended their field lists: loading again
  // would leave them pointing at freed tables.
  if (registered_) {
    addReason(why, "already prepared");
    return false;
  }
  if (dataFolder == nullptr) {
    addReason(why, "no data folder given");
    return false;
  }
  const std::string key = tableKeyOverride_ ? *tableKeyOverride_ : tableKey();
  if (!isValidTableKeyLength(key)) {
    addReason(why, "the table key length is wrong: it must be 1 to 56 bytes");
    return false;
  }

  // The folder is a plain prefix: no separator is inserted before the file names.
  const std::string folder = dataFolder;
  referenceData_.clear();
  bool loaded = true;
  for (const TableFile& table : kTableFiles) {
    const std::string path = folder + table.fileName;
    // Every loader runs, also after an earlier one failed.
    if (!table.load(referenceData_, path, key, nullptr)) {
      loaded = false;
      addReason(why, "cannot read \"" + path + "\"");
    }
  }
  if (!loaded) return false;

  ModeProcessorBase* const modes[] = {&renal_, &nac_, &apc_, &ncc_, &acc_, &em_, &pcc_};
  std::map<std::string, ModeProcessorBase*> byCode;
  for (ModeProcessorBase* mode : modes) {
    modeTable_.emplace(mode->Code(), mode);
    byCode.emplace(mode->Code(), mode);
  }
  registered_ = true;

  // Ordered by code as the mode table is, so the modes are prepared in ascending code order.
  bool prepared = true;
  for (auto& [code, mode] : byCode) {
    if (!mode->Prepare(referenceData_)) {
      prepared = false;
      addReason(why, "mode " + code + " could not prepare");
      for (const std::string& missing : mode->missingBindings()) addReason(why, missing);
    }
  }
  return prepared;
}

const IModeProcessor* Processor::findMode(std::string_view code) const {
  auto it = modeTable_.find(code);
  return it == modeTable_.end() ? nullptr : it->second;
}

size_t Processor::Process(void*, const char* request, char* buffer, size_t capacity) {
  return serveRequest(modeTable_, request, buffer, capacity);
}

size_t Processor::Explain(const char* request, char* buffer, size_t capacity) {
  if (!buffer || capacity < kMinimumResponseCapacity) return 0;
  TraceRecorder trace(referenceData_);
  const trace::ActiveRecorder active(&trace);
  return serveTracedRequest(modeTable_, request, buffer, capacity, trace);
}

size_t Processor::GetSchema(char* buffer, size_t capacity) {
  try {
    return writeSchema(modeTable_, buffer, capacity);
  } catch (...) {
    return 0;
  }
}

}  // namespace marrowby
