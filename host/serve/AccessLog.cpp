#include "host/serve/AccessLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace marrowby::host {

namespace {

void appendPrintable(std::string& out, std::string_view text, std::size_t limit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (text.empty()) {
    out += '-';
    return;
  }
  const std::size_t size = std::min(text.size(), limit);
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte > 0x20 && byte < 0x7F && byte != '%') {
      out += static_cast<char>(byte);
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  if (text.size() > limit) out += "...";
}

}  // namespace

std::string AccessLog::line(std::string_view method, std::string_view target, unsigned status,
                            std::uint64_t bytes, std::uint64_t microseconds) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts {};
  gmtime_r(&seconds, &parts);
  char time[40];
  std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%S", &parts);
  char millisText[8];
  std::snprintf(millisText, sizeof millisText, ".%03dZ", static_cast<int>(millis));

  std::string out = std::string(time) + millisText + ' ';
  appendPrintable(out, method, 16);
  out += ' ';
  // The query may hold what a client did not mean to publish: only the path is written.
  appendPrintable(out, target.substr(0, target.find('?')), 200);
  out += ' ' + std::to_string(status) + ' ' + std::to_string(bytes) + "B " +
         std::to_string(microseconds) + "us";
  return out;
}

void AccessLog::write(std::string_view method, std::string_view target, unsigned status,
                      std::uint64_t bytes, std::uint64_t microseconds) {
  std::string text = line(method, target, status, bytes, microseconds);
  text += '\n';
  std::lock_guard<std::mutex> lock(mutex_);
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace marrowby::host
