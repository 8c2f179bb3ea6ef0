#pragma once
// What the connections of one HttpServer share (the settings, the calls, the figures, the log, the
// grouping threads, the list of open sessions) and the names the server's files use for Boost.Beast
// and Boost.Asio. Used by HttpServer.cpp and the sessions only.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "host/serve/AccessLog.h"
#include "host/serve/ServeMetrics.h"
#include "host/serve/ServeSettings.h"
#include "host/serve/ServiceCalls.h"
#include "host/serve/TableSets.h"

namespace marrowby::host::serving {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

class SessionBase {
 public:
  virtual ~SessionBase() = default;
  // Posted to each session when the server starts to drain: an idle connection closes.
  virtual void drain() = 0;
};

// What the sessions of one server share; outlives them all. The sessions list is guarded by
// mutex; the rest is safe to use from any thread.
struct Shared {
  Shared(const ServeSettings& s, const TableSetList& tables, net::thread_pool& grouping)
      : settings(s), calls(tables, s, draining), pool(grouping) {}
  const ServeSettings& settings;
  std::atomic<bool> draining{false};
  ServiceCalls calls;
  ServeMetrics metrics;
  AccessLog log;
  net::thread_pool& pool;
  std::mutex mutex;  // guards sessions
  std::list<std::weak_ptr<SessionBase>> sessions;
  std::atomic<std::int64_t> live{0};
};

}  // namespace marrowby::host::serving
