#pragma once
// A connection over the server's limit: answered 503 at once (without TLS), what the client
// still sends read and dropped for a while, and closed. Owns itself through its pending handlers.

#include <string>
#include <vector>

#include "host/serve/JsonText.h"
#include "host/serve/ServerShared.h"

namespace marrowby::host::serving {

class RefusedConnection : public std::enable_shared_from_this<RefusedConnection> {
 public:
  explicit RefusedConnection(tcp::socket socket) : socket_(std::move(socket)) {
    const std::string body = jsonError("the server has as many connections open as it takes (--max-connections); "
                                       "try again shortly");
    answer_ = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nRetry-After: 1\r\n"
              "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  void start() {
    net::async_write(socket_, net::buffer(answer_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      beast::error_code ignored;
      if (ec) {
        self->socket_.close(ignored);
        return;
      }
      self->socket_.shutdown(tcp::socket::shutdown_send, ignored);
      self->drop();
    });
  }

 private:
  void drop() {
    discard_.resize(4096);
    socket_.async_read_some(net::buffer(discard_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      beast::error_code ignored;
      if (ec || ++self->reads_ > 64) {
        self->socket_.close(ignored);
        return;
      }
      self->drop();
    });
  }
  tcp::socket socket_;
  std::string answer_;
  std::vector<char> discard_;
  int reads_ = 0;
};

}  // namespace marrowby::host::serving
