#include "host/serve/HttpServer.h"

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "host/base/SystemError.h"
#include "host/serve/HttpSession.h"
#include "host/serve/RefusedConnection.h"
#include "host/serve/ServerShared.h"

namespace marrowby::host {

namespace {

using namespace serving;

// A system error in this tool's words ("address already in use"); others as Asio words them.
std::string reasonText(const beast::error_code& ec) {
  return ec.category() == boost::system::system_category() ? reasonOf(ec.value()) : ec.message();
}

std::string hostForUrl(const tcp::endpoint& endpoint) {
  const std::string address = endpoint.address().to_string();
  return endpoint.address().is_v6() ? "[" + address + "]" : address;
}

}  // namespace

struct HttpServer::State {
  State(const ServeSettings& s, const TableSetList& t)
      : settings(s), tables(t), pool(std::max(1u, s.jobs)), shared(s, t, pool) {}
  const ServeSettings& settings;
  const TableSetList& tables;
  // Destroyed in reverse: the io_context (with the handlers that hold sessions) before what the
  // sessions refer to; the grouping threads are joined before either.
  net::thread_pool pool;
  Shared shared;
  net::io_context ioc;
  std::optional<ssl::context> tls;
  tcp::acceptor acceptor{ioc};
  net::signal_set signals{ioc, SIGINT, SIGTERM};
  net::steady_timer drainTimer{ioc};
  net::steady_timer acceptRetry{ioc};
  Clock::time_point drainDeadline;
  std::string url;
  int signal = 0;
  std::size_t maxConnections = 0;  // the settings' limit, lowered to what the descriptors allow

  void accept() {
    acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
      if (shared.draining.load()) return;
      if (ec) {
        if (ec == net::error::operation_aborted) return;
        // Out of descriptors or the like: wait a little instead of spinning.
        acceptRetry.expires_after(std::chrono::milliseconds(50));
        acceptRetry.async_wait([this](beast::error_code) { accept(); });
        return;
      }
      beast::error_code ignored;
      socket.set_option(tcp::no_delay(true), ignored);
      if (shared.live.load() >= static_cast<std::int64_t>(maxConnections)) {
        shared.metrics.connectionRefused();
        if (tls) {
          socket.close(ignored);
        } else {
          std::make_shared<RefusedConnection>(std::move(socket))->start();
        }
      } else if (tls) {
        std::make_shared<Session<TlsStream>>(shared, std::move(socket), *tls)->start();
      } else {
        std::make_shared<Session<beast::tcp_stream>>(shared, std::move(socket))->start();
      }
      accept();
    });
  }

  void waitForSignal() {
    signals.async_wait([this](beast::error_code ec, int received) {
      if (ec) return;
      if (signal != 0) {
        ioc.stop();  // a second signal: stop at once
        return;
      }
      signal = received;
      beginDrain();
      waitForSignal();
    });
  }

  void beginDrain() {
    shared.draining.store(true);
    beast::error_code ignored;
    acceptor.close(ignored);
    acceptRetry.cancel();
    std::vector<std::shared_ptr<SessionBase>> open;
    {
      std::lock_guard<std::mutex> lock(shared.mutex);
      for (const std::weak_ptr<SessionBase>& session : shared.sessions) {
        if (std::shared_ptr<SessionBase> alive = session.lock()) open.push_back(std::move(alive));
      }
    }
    for (const std::shared_ptr<SessionBase>& session : open) session->drain();
    drainDeadline = Clock::now() + settings.drainTimeout;
    checkDrained();
  }

  void checkDrained() {
    if (shared.live.load() == 0 || Clock::now() >= drainDeadline) {
      signals.cancel();
      ioc.stop();
      return;
    }
    drainTimer.expires_after(std::chrono::milliseconds(20));
    drainTimer.async_wait([this](beast::error_code) { checkDrained(); });
  }
};

HttpServer::HttpServer(const ServeSettings& settings, const TableSetList& tables)
    : state_(std::make_unique<State>(settings, tables)) {}

HttpServer::~HttpServer() = default;

Status HttpServer::open() {
  State& s = *state_;
  // Each connection is a descriptor: the soft limit (often 1,024) goes up to the hard one.
  struct rlimit files {};
  s.maxConnections = s.settings.maxConnections;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    if (files.rlim_cur < files.rlim_max) {
      files.rlim_cur = files.rlim_max;
      setrlimit(RLIMIT_NOFILE, &files);
      getrlimit(RLIMIT_NOFILE, &files);
    }
    // Room for the listening socket, the log, the plug-in's files and a refused connection.
    constexpr rlim_t kSpare = 64;
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < s.maxConnections + kSpare) {
      s.maxConnections = files.rlim_cur > 2 * kSpare ? static_cast<std::size_t>(files.rlim_cur - kSpare) : 1;
    }
  }
  if (!s.settings.tlsCertificate.empty()) {
    s.tls.emplace(ssl::context::tls_server);
    s.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    // OpenSSL names a file it cannot open only as "asio.ssl error": the system's reason first.
    for (const std::string* file : {&s.settings.tlsCertificate, &s.settings.tlsKey}) {
      if (std::FILE* readable = std::fopen(file->c_str(), "rb")) {
        std::fclose(readable);
      } else {
        return Status::Error("cannot read " + std::string(file == &s.settings.tlsKey ? "the private key " : "the certificate ") +
                             *file + ": " + reasonOf(errno));
      }
    }
    beast::error_code ec;
    s.tls->use_certificate_chain_file(s.settings.tlsCertificate, ec);
    if (ec) return Status::Error("cannot use the certificate " + s.settings.tlsCertificate + ": " + ec.message());
    s.tls->use_private_key_file(s.settings.tlsKey, ssl::context::pem, ec);
    if (ec) return Status::Error("cannot use the private key " + s.settings.tlsKey + ": " + ec.message());
  }
  beast::error_code ec;
  tcp::resolver resolver(s.ioc);
  const auto found = resolver.resolve(s.settings.host, std::to_string(s.settings.port),
                                      tcp::resolver::numeric_service | tcp::resolver::passive, ec);
  if (ec || found.empty()) {
    return Status::Error("cannot listen on " + s.settings.host + ": " + (ec ? ec.message() : "no such address"));
  }
  const tcp::endpoint endpoint = found.begin()->endpoint();
  const std::string where = hostForUrl(endpoint) + ":" + std::to_string(s.settings.port);
  s.acceptor.open(endpoint.protocol(), ec);
  if (!ec) s.acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return Status::Error("cannot listen on " + where + ": " + reasonText(ec));
  const tcp::endpoint bound = s.acceptor.local_endpoint(ec);
  s.url = std::string(s.tls ? "https" : "http") + "://" + hostForUrl(bound) + ":" + std::to_string(bound.port()) + "/";
  return Status::Ok();
}

std::string HttpServer::url() const { return state_->url; }

std::size_t HttpServer::maxConnections() const { return state_->maxConnections; }

int HttpServer::run() {
  State& s = *state_;
  std::signal(SIGPIPE, SIG_IGN);
  s.waitForSignal();
  s.accept();
  const unsigned threads = std::max(1u, s.settings.jobs);
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < threads; ++i) workers.emplace_back([&s] { s.ioc.run(); });
  s.ioc.run();
  for (std::thread& worker : workers) worker.join();
  s.pool.join();
  return s.signal;
}

}  // namespace marrowby::host
