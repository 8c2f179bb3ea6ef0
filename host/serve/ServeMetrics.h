#pragma once
// The figures a server publishes on /metrics, in the Prometheus text format: requests by endpoint,
// mode and outcome, a latency histogram per endpoint, requests in flight, open connections, bytes
// in and out, and records grouped. Counted from every thread with relaxed atomics: each figure is
// exact, the set is not a snapshot of one instant.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace marrowby::host {

// What a request asked for; any path the server does not serve is Other, so that a client cannot
// add label values.
enum class Endpoint { Group, Explain, Schema, Info, Tables, Healthz, Readyz, Metrics, Page, Other };
inline constexpr std::size_t kEndpointCount = 10;
// The path of an endpoint ("/v1/group"; "other" for Other).
const char* endpointPath(Endpoint endpoint);

// The mode label of a grouping request: the mode code of one request, "lines" for a body of JSON
// lines, "other" when "Group" names no mode, "" for the calls that group nothing.
enum class ModeLabel { None, Acc, Apc, Em, Nac, Ncc, Nrd, Pcc, Lines, Other };
inline constexpr std::size_t kModeLabelCount = 10;
// The label of a request whose "Group" is code.
ModeLabel modeLabelOf(std::string_view code);

class ServeMetrics {
 public:
  // One request answered with status after the given microseconds.
  void countRequest(Endpoint endpoint, ModeLabel mode, unsigned status, std::uint64_t microseconds);
  void countRecords(Endpoint endpoint, std::uint64_t records) {
    records_[index(endpoint)].fetch_add(records, std::memory_order_relaxed);
  }
  void addBytesIn(std::uint64_t bytes) { bytesIn_.fetch_add(bytes, std::memory_order_relaxed); }
  void addBytesOut(std::uint64_t bytes) { bytesOut_.fetch_add(bytes, std::memory_order_relaxed); }
  void requestStarted() { inFlight_.fetch_add(1, std::memory_order_relaxed); }
  void requestEnded() { inFlight_.fetch_sub(1, std::memory_order_relaxed); }
  void connectionOpened() { connections_.fetch_add(1, std::memory_order_relaxed); }
  void connectionClosed() { connections_.fetch_sub(1, std::memory_order_relaxed); }
  void connectionRefused() { refused_.fetch_add(1, std::memory_order_relaxed); }
  std::int64_t openConnections() const { return connections_.load(std::memory_order_relaxed); }
  std::int64_t requestsInFlight() const { return inFlight_.load(std::memory_order_relaxed); }

  // Every figure, in the Prometheus text exposition format (version 0.0.4).
  std::string text() const;

 private:
  static constexpr std::size_t kOutcomes = 3;  // ok (1xx-3xx), client_error (4xx), server_error
  static constexpr std::size_t kBuckets = 16;  // the finite upper bounds; +Inf is the count
  static std::size_t index(Endpoint endpoint) { return static_cast<std::size_t>(endpoint); }

  std::array<std::atomic<std::uint64_t>, kEndpointCount * kModeLabelCount * kOutcomes> requests_{};
  std::array<std::atomic<std::uint64_t>, kEndpointCount * kBuckets> buckets_{};
  std::array<std::atomic<std::uint64_t>, kEndpointCount> durationCount_{};
  std::array<std::atomic<std::uint64_t>, kEndpointCount> durationMicroseconds_{};
  std::array<std::atomic<std::uint64_t>, kEndpointCount> records_{};
  std::atomic<std::uint64_t> bytesIn_{0};
  std::atomic<std::uint64_t> bytesOut_{0};
  std::atomic<std::int64_t> inFlight_{0};
  std::atomic<std::int64_t> connections_{0};
  std::atomic<std::uint64_t> refused_{0};
};

}  // namespace marrowby::host
