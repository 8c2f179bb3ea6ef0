#pragma once
// How "marrowby serve" listens and what it allows: the address, the threads, the limits and
// timeouts of a connection, the bearer token and the TLS files. Plain values, read by the server
// only.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace marrowby::host {

struct ServeSettings {
  std::string host = "127.0.0.1";  // loopback unless the user names another address
  unsigned short port = 8080;      // 0: the system picks a free port
  unsigned jobs = 1;               // threads that answer and group
  std::size_t maxBody = 64u << 20;        // bytes of one request's body
  std::size_t maxHeader = 16u << 10;      // bytes of one request's line and headers
  std::size_t maxConnections = 4096;      // open connections; more are answered 503 and closed
  // The time a request may take to arrive (its headers, then its body), and the time a kept-alive
  // connection may stay idle before it is closed.
  std::chrono::milliseconds requestTimeout{30000};
  // After SIGTERM or SIGINT, the time the requests in flight get to finish.
  std::chrono::milliseconds drainTimeout{10000};
  // With a token, every /v1 call and /metrics need "Authorization: Bearer TOKEN".
  std::optional<std::string> token;
  // Both or neither: TLS on every connection.
  std::string tlsCertificate;
  std::string tlsKey;
};

}  // namespace marrowby::host
