#pragma once
// The server's log on standard error: one line per request answered, with the time, the method,
// the path (without its query), the status, the bytes sent and the microseconds it took. It never
// holds a body, a header value, a query or a key: a path is cut at 200 bytes and whatever is not
// printable ASCII in it is written %XX.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace marrowby::host {

class AccessLog {
 public:
  // The line of one request, without its line end:
  // "2027-01-03T14:05:09.412Z POST /v1/group 200 1187B 254us".
  static std::string line(std::string_view method, std::string_view target, unsigned status,
                          std::uint64_t bytes, std::uint64_t microseconds);
  // Writes the line of one request to standard error, whole, from any thread.
  void write(std::string_view method, std::string_view target, unsigned status, std::uint64_t bytes,
             std::uint64_t microseconds);

 private:
  std::mutex mutex_;
};

}  // namespace marrowby::host
