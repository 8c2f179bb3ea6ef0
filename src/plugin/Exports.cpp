// The exported functions: C linkage, unmangled names, and the only symbols the module makes
// visible. No exception leaves them except TableLoadError through CS_Prepare.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "marrowby/plugin.h"
#include "plugin/MessageText.h"
#include "plugin/Processor.h"
#include "plugin/Singleton.h"
#include "tables/TableKey.h"
#include "tables/TableLoadError.h"

using marrowby::messageLengthWithin;
using marrowby::processorInstance;

namespace {
constexpr const char* kName = "Marrowby";
constexpr const char* kKind = "Processor";
constexpr const char* kProtocolFormat = "JSON";
constexpr const char* kDescription = "Tallivant 2020-21";
// The header's version macros are the one place the versions are written.
constexpr int kVersionMajor = MARROWBY_VERSION_MAJOR;
constexpr int kVersionMinor = MARROWBY_VERSION_MINOR;
constexpr int kVersion = MARROWBY_VERSION_BUILD;
}  // namespace

extern "C" {

MARROWBY_EXPORT const char* CS_PluginName(void) { return kName; }
MARROWBY_EXPORT const char* CS_ProtocolFormat(void) { return kProtocolFormat; }
MARROWBY_EXPORT const char* CS_Description(void) { return kDescription; }
MARROWBY_EXPORT int CS_VersionMjr(void) { return kVersionMajor; }
MARROWBY_EXPORT int CS_VersionMnr(void) { return kVersionMinor; }
MARROWBY_EXPORT int GetVersion(void) { return kVersion; }

MARROWBY_EXPORT PluginInfo* Info(PluginInfo* info) {
  if (!info) return nullptr;
  info->major = kVersionMajor;
  info->minor = kVersionMinor;
  info->name = kName;
  info->kind = kKind;
  info->protocolFormat = kProtocolFormat;
  info->description = kDescription;
  return info;
}

MARROWBY_EXPORT IProcessor* GetPlugin(void) {
  try {
    return &processorInstance();
  } catch (...) {
    return nullptr;
  }
}

MARROWBY_EXPORT bool CS_Prepare(const char* dataFolder) {
  if (!dataFolder) return false;
  try {
    return processorInstance().Prepare(dataFolder);
  } catch (const marrowby::TableLoadError&) {
    throw;  // the one report a host receives as an exception
  } catch (...) {
    return false;
  }
}

MARROWBY_EXPORT int CS_PrepareChecked(const char* dataFolder, char* message, size_t capacity) {
  std::string text;
  int result = 0;
  try {
    // A null folder is answered by the processor too, so that the message says so.
    result = processorInstance().PrepareChecked(dataFolder, text);
  } catch (...) {
    result = 0;
  }
  if (message && capacity > 0) {
    const size_t n = messageLengthWithin(text, capacity);
    std::memcpy(message, text.data(), n);
    message[n] = '\0';
  }
  return result;
}

MARROWBY_EXPORT int CS_PrepareWithKey(const char* dataFolder, const char* key, size_t keyLength, char* message,
                                      size_t capacity) {
  std::string_view given = key != nullptr ? std::string_view(key, keyLength)
                           : keyLength == 0 ? marrowby::defaultTableKey()
                                            : std::string_view();
  // A key of a wrong length is not copied: the preparation refuses it by its length.
  if (!marrowby::isValidTableKeyLength(given)) given = std::string_view();
  try {
    marrowby::Processor& processor = processorInstance();
    processor.setTableKey(given);
    // The same preparation as CS_PrepareChecked; whatever it leaves of the key is wiped here.
    const int result = CS_PrepareChecked(dataFolder, message, capacity);
    processor.clearTableKey();
    return result;
  } catch (...) {
    // Only creating the processor or copying the key can fail here (out of memory), and then no
    // copy of the key is kept.
    // One line, cut to the buffer, without another allocation.
    static const char kText[] = "out of memory while preparing";
    if (message && capacity > 0) {
      const size_t n = std::min(sizeof kText - 1, capacity - 1);
      std::memcpy(message, kText, n);
      message[n] = '\0';
    }
    return 0;
  }
}

MARROWBY_EXPORT size_t CS_Process(void* reserved, const char* request, char* buffer, size_t capacity) {
  try {
    return processorInstance().Process(reserved, request, buffer, capacity);
  } catch (...) {
    return 0;
  }
}

MARROWBY_EXPORT size_t CS_Explain(const char* request, char* buffer, size_t capacity) {
  try {
    return processorInstance().Explain(request, buffer, capacity);
  } catch (...) {
    return 0;
  }
}

MARROWBY_EXPORT size_t CS_GetSchema(char* buffer, size_t capacity) {
  try {
    return processorInstance().GetSchema(buffer, capacity);
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
