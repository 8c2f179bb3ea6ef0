#pragma once
// The HTTP/1.1 server of "marrowby serve", over Boost.Beast and Boost.Asio: it listens on one
// address (TLS through OpenSSL when the settings name a certificate and key), answers the calls of
// ServiceCalls on settings.jobs threads with keep-alive, streams the answers of a body of JSON
// lines as they are grouped, in order, and stops gracefully on SIGTERM or SIGINT.
//
// Limits: a request's line and headers (431 past settings.maxHeader), its body (413 past
// settings.maxBody), the time it takes to arrive (408; an idle kept-alive connection is closed
// without a word), the connections open (503 past settings.maxConnections). A stop signal closes
// the listening socket and the idle connections, /readyz answers 503, the requests in flight get
// settings.drainTimeout to finish, and run() returns.

#include <cstddef>
#include <memory>
#include <string>

#include "host/base/Status.h"
#include "host/serve/ServeSettings.h"
#include "host/serve/TableSets.h"

namespace marrowby::host {

class HttpServer {
 public:
  // REQUIRES: settings and tables outlive the server; tables is not empty.
  HttpServer(const ServeSettings& settings, const TableSetList& tables);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Reads the TLS files and binds the listening socket; the error names the address or file and
  // the system's reason.
  Status open();
  // The address listened on, as a URL: "http://127.0.0.1:8080/" (after open()).
  std::string url() const;
  // The connections it keeps open (after open()): settings.maxConnections, or fewer when the
  // process may not open that many files.
  std::size_t maxConnections() const;
  // Serves until a stop signal and the drain that follows it. Returns the signal received.
  // REQUIRES: open() succeeded.
  int run();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace marrowby::host
