#pragma once
// Helpers of the tests of "marrowby serve": the server started as a user starts it (on port 0, its
// "listening on" line read from standard output, its log on standard error kept in a file,
// stopped with a signal), and a small HTTP/1.1 client over Boost.Beast, plain and TLS.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "GroupToolSupport.h"

namespace marrowby::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// One "marrowby serve" process.
class ServeProcess {
 public:
  // Starts "marrowby serve --listen 127.0.0.1:0 arguments..." (with the demo tables unless
  // arguments name --data) and waits for its listening line.
  explicit ServeProcess(const std::vector<std::string>& arguments, bool demoData = true) {
    static int counter = 0;
    logPath_ = std::string(::testing::TempDir()) + "serve-log-" + std::to_string(getpid()) + "-" +
               std::to_string(counter++) + ".txt";
    std::vector<std::string> all = {kTool, "serve", "--listen", "127.0.0.1:0"};
    if (demoData) all.insert(all.end(), {"--data", kDemoData});
    all.insert(all.end(), arguments.begin(), arguments.end());
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      const int log = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(log, STDERR_FILENO);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
      close(out[0]);
      unsetenv("MARROWBY_TABLE_KEY");
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    stdout_ = out[0];
    // The first line: "listening on http://127.0.0.1:PORT/".
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd wait{stdout_, POLLIN, 0};
      if (poll(&wait, 1, 200) <= 0) continue;
      char c[256];
      const ssize_t got = read(stdout_, c, sizeof c);
      if (got <= 0) break;
      line.append(c, static_cast<std::size_t>(got));
    }
    firstLine_ = line.substr(0, line.find('\n'));
    const std::size_t colon = firstLine_.rfind(':');
    if (firstLine_.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
      stop(SIGKILL);
      pid_ = -1;
      throw std::runtime_error("no listening line; the log: " + log());
    }
    port = static_cast<unsigned short>(std::stoi(firstLine_.substr(colon + 1)));
  }
  // A server still running is stopped as a user stops it, and must end well (a sanitizer's
  // report ends it otherwise).
  ~ServeProcess() {
    if (pid_ > 0) {
      const int code = stop(SIGTERM);
      EXPECT_EQ(code, 0) << log();
    }
    if (stdout_ >= 0) close(stdout_);
  }
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  const std::string& firstLine() const { return firstLine_; }
  pid_t pid() const { return pid_; }
  void signal(int number) const { kill(pid_, number); }
  // Sends the signal and waits (up to 30 s) for the exit code; -1 when it did not exit normally.
  int stop(int number = SIGTERM) {
    if (pid_ <= 0) return exitCode_;
    kill(pid_, number);
    return wait();
  }
  int wait(std::chrono::seconds limit = std::chrono::seconds(30)) {
    if (pid_ <= 0) return exitCode_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return exitCode_ = -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    return exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string log() const { return readFile(logPath_); }

  unsigned short port = 0;

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  int exitCode_ = -1;
  std::string logPath_;
  std::string firstLine_;
};

struct Reply {
  unsigned status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  bool chunked = false;
  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
  }
};

inline Reply toReply(http::response<http::string_body>& response) {
  Reply reply;
  reply.status = response.result_int();
  for (const auto& field : response) {
    std::string name(field.name_string());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    reply.headers[name] = std::string(field.value());
  }
  reply.chunked = response.chunked();
  reply.body = std::move(response.body());
  return reply;
}

inline http::request<http::string_body> makeRequest(const std::string& method, const std::string& target,
                                                    const std::string& body,
                                                    const std::map<std::string, std::string>& headers) {
  http::request<http::string_body> request;
  request.method_string(method);
  request.target(target);
  request.version(11);
  request.set(http::field::host, "127.0.0.1");
  for (const auto& [name, value] : headers) request.set(name, value);
  if (!body.empty() || method == "POST") {
    request.body() = body;
    request.prepare_payload();
  }
  return request;
}

// A kept-alive connection that sends requests one after the other.
class Connection {
 public:
  explicit Connection(unsigned short port) : socket_(context_) {
    socket_.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  }
  Reply send(const std::string& method, const std::string& target, const std::string& body = "",
             const std::map<std::string, std::string>& headers = {}) {
    auto request = makeRequest(method, target, body, headers);
    http::write(socket_, request);
    return receive();
  }
  Reply receive() {
    http::response_parser<http::string_body> parser;
    parser.body_limit(1u << 30);
    http::read(socket_, buffer_, parser);
    return toReply(parser.get());
  }
  void write(const std::string& bytes) { net::write(socket_, net::buffer(bytes)); }
  // What the server sends until it closes the connection (or the time runs out).
  std::string readToEnd(std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    std::string all(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    buffer_.consume(buffer_.size());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    socket_.non_blocking(true);
    char chunk[65536];
    while (std::chrono::steady_clock::now() < deadline) {
      boost::system::error_code ec;
      const std::size_t got = socket_.read_some(net::buffer(chunk), ec);
      if (ec == net::error::would_block) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      if (ec) break;
      all.append(chunk, got);
    }
    socket_.non_blocking(false);
    return all;
  }
  tcp::socket& socket() { return socket_; }

 private:
  net::io_context context_;
  tcp::socket socket_;
  beast::flat_buffer buffer_;
};

// One request on a connection of its own.
inline Reply call(unsigned short port, const std::string& method, const std::string& target,
                  const std::string& body = "", const std::map<std::string, std::string>& headers = {}) {
  Connection connection(port);
  return connection.send(method, target, body, headers);
}

// One request over TLS, the server's certificate checked against certificate (a PEM file).
inline Reply callTls(unsigned short port, const std::string& certificate, const std::string& method,
                     const std::string& target, const std::string& body = "") {
  net::io_context context;
  net::ssl::context tls(net::ssl::context::tls_client);
  tls.load_verify_file(certificate);
  tls.set_verify_mode(net::ssl::verify_peer);
  beast::ssl_stream<tcp::socket> stream(context, tls);
  stream.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  stream.handshake(net::ssl::stream_base::client);
  auto request = makeRequest(method, target, body, {});
  http::write(stream, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response);
  return toReply(response);
}

}  // namespace marrowby::testing
