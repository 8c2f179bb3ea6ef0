#include "host/serve/ServeMetrics.h"

#include <cstdio>

#include "marrowby/protocol.h"

namespace marrowby::host {

namespace {

constexpr const char* kEndpointPaths[kEndpointCount] = {
    "/v1/group", "/v1/explain", "/v1/schema", "/v1/info", "/v1/tables",
    "/healthz",  "/readyz",     "/metrics",   "/",        "other"};
constexpr const char* kModeLabels[kModeLabelCount] = {
    "",   MARROWBY_MODE_ACC, MARROWBY_MODE_APC, MARROWBY_MODE_EM, MARROWBY_MODE_NAC,
    MARROWBY_MODE_NCC, MARROWBY_MODE_NRD, MARROWBY_MODE_PCC, "lines", "other"};
constexpr const char* kOutcomeLabels[] = {"ok", "client_error", "server_error"};
// Upper bounds of the latency buckets, in microseconds, and as the "le" label writes them.
constexpr std::uint64_t kBucketMicroseconds[] = {100,    250,    500,     1000,    2500,    5000,
                                                 10000,  25000,  50000,   100000,  250000,  500000,
                                                 1000000, 2500000, 5000000, 10000000};
constexpr const char* kBucketLabels[] = {"0.0001", "0.00025", "0.0005", "0.001", "0.0025", "0.005",
                                         "0.01",   "0.025",   "0.05",   "0.1",   "0.25",   "0.5",
                                         "1",      "2.5",     "5",      "10"};

std::string seconds(std::uint64_t microseconds) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(microseconds) / 1e6);
  return text;
}

}  // namespace

const char* endpointPath(Endpoint endpoint) { return kEndpointPaths[static_cast<std::size_t>(endpoint)]; }

ModeLabel modeLabelOf(std::string_view code) {
  for (std::size_t i = 1; i <= 7; ++i) {
    if (code == kModeLabels[i]) return static_cast<ModeLabel>(i);
  }
  return ModeLabel::Other;
}

void ServeMetrics::countRequest(Endpoint endpoint, ModeLabel mode, unsigned status,
                                std::uint64_t microseconds) {
  const std::size_t outcome = status >= 500 ? 2 : status >= 400 ? 1 : 0;
  const std::size_t e = index(endpoint);
  requests_[(e * kModeLabelCount + static_cast<std::size_t>(mode)) * kOutcomes + outcome].fetch_add(
      1, std::memory_order_relaxed);
  std::size_t bucket = 0;
  while (bucket < kBuckets && microseconds > kBucketMicroseconds[bucket]) ++bucket;
  if (bucket < kBuckets) buckets_[e * kBuckets + bucket].fetch_add(1, std::memory_order_relaxed);
  durationCount_[e].fetch_add(1, std::memory_order_relaxed);
  durationMicroseconds_[e].fetch_add(microseconds, std::memory_order_relaxed);
}

std::string ServeMetrics::text() const {
  std::string out;
  out += "# HELP marrowby_requests_total Requests answered, by endpoint, mode and outcome.\n"
         "# TYPE marrowby_requests_total counter\n";
  for (std::size_t e = 0; e < kEndpointCount; ++e) {
    for (std::size_t m = 0; m < kModeLabelCount; ++m) {
      for (std::size_t o = 0; o < kOutcomes; ++o) {
        const std::uint64_t n = requests_[(e * kModeLabelCount + m) * kOutcomes + o].load(std::memory_order_relaxed);
        if (n == 0) continue;
        out += std::string("marrowby_requests_total{endpoint=\"") + kEndpointPaths[e] + "\",mode=\"" +
               kModeLabels[m] + "\",outcome=\"" + kOutcomeLabels[o] + "\"} " + std::to_string(n) + "\n";
      }
    }
  }
  out += "# HELP marrowby_request_duration_seconds Time from a request's last byte received to its answer's last byte sent.\n"
         "# TYPE marrowby_request_duration_seconds histogram\n";
  for (std::size_t e = 0; e < kEndpointCount; ++e) {
    const std::uint64_t count = durationCount_[e].load(std::memory_order_relaxed);
    if (count == 0) continue;
    const std::string label = std::string("endpoint=\"") + kEndpointPaths[e] + "\"";
    std::uint64_t cumulative = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
      cumulative += buckets_[e * kBuckets + b].load(std::memory_order_relaxed);
      out += "marrowby_request_duration_seconds_bucket{" + label + ",le=\"" + kBucketLabels[b] + "\"} " +
             std::to_string(cumulative) + "\n";
    }
    out += "marrowby_request_duration_seconds_bucket{" + label + ",le=\"+Inf\"} " + std::to_string(count) + "\n";
    out += "marrowby_request_duration_seconds_sum{" + label + "} " +
           seconds(durationMicroseconds_[e].load(std::memory_order_relaxed)) + "\n";
    out += "marrowby_request_duration_seconds_count{" + label + "} " + std::to_string(count) + "\n";
  }
  out += "# HELP marrowby_records_total Records grouped or explained (each line of a JSON lines body counts).\n"
         "# TYPE marrowby_records_total counter\n";
  for (std::size_t e = 0; e < 2; ++e) {
    out += std::string("marrowby_records_total{endpoint=\"") + kEndpointPaths[e] + "\"} " +
           std::to_string(records_[e].load(std::memory_order_relaxed)) + "\n";
  }
  out += "# HELP marrowby_requests_in_flight Requests received and not yet answered.\n"
         "# TYPE marrowby_requests_in_flight gauge\n"
         "marrowby_requests_in_flight " + std::to_string(inFlight_.load(std::memory_order_relaxed)) + "\n";
  out += "# HELP marrowby_connections_open Connections open.\n"
         "# TYPE marrowby_connections_open gauge\n"
         "marrowby_connections_open " + std::to_string(connections_.load(std::memory_order_relaxed)) + "\n";
  out += "# HELP marrowby_connections_refused_total Connections refused with 503 over the connection limit.\n"
         "# TYPE marrowby_connections_refused_total counter\n"
         "marrowby_connections_refused_total " + std::to_string(refused_.load(std::memory_order_relaxed)) + "\n";
  out += "# HELP marrowby_received_bytes_total Bytes of requests received (headers and bodies).\n"
         "# TYPE marrowby_received_bytes_total counter\n"
         "marrowby_received_bytes_total " + std::to_string(bytesIn_.load(std::memory_order_relaxed)) + "\n";
  out += "# HELP marrowby_sent_bytes_total Bytes of answers sent (headers and bodies).\n"
         "# TYPE marrowby_sent_bytes_total counter\n"
         "marrowby_sent_bytes_total " + std::to_string(bytesOut_.load(std::memory_order_relaxed)) + "\n";
  return out;
}

}  // namespace marrowby::host
