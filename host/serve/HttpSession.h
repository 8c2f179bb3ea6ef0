#pragma once
// One connection of the HttpServer: reads its requests one after the other (headers first, so
// that a refused call costs no body), answers each whole or, for a body of JSON lines, streams the
// answers as the lines are grouped on the grouping threads, and closes as the limits, the client
// or a stop require. Every step runs on the strand of the connection's socket. A session owns
// itself through the handlers it has pending (shared_from_this) and ends with its last one.

#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/serve/ServerShared.h"

namespace marrowby::host::serving {

// The time now as a Date header gives it ("Sun, 03 Jan 2027 14:05:26 GMT"), formatted once a
// second per thread.
inline const char* httpDate() {
  thread_local std::time_t second = 0;
  thread_local char text[40] = "";
  const std::time_t now = std::time(nullptr);
  if (now != second) {
    second = now;
    std::tm parts {};
    gmtime_r(&now, &parts);
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  }
  return text;
}

// Bytes of whole lines of a JSON lines body grouped as one task of the grouping threads.
constexpr std::size_t kBlockBytes = 128u << 10;
// A JSON lines body is read in pieces of this size, each grouped as soon as it has arrived.
constexpr std::size_t kPieceBytes = 4u << 20;
// After an answer that leaves a body unread, the bytes and time spent reading and dropping what
// the client still sends, so that closing does not reset the connection before it read the answer.
constexpr std::size_t kLingerBytes = 4u << 20;
constexpr std::chrono::seconds kLingerTime{2};

inline std::string_view view(beast::string_view text) { return std::string_view(text.data(), text.size()); }

// One connection: reads requests one after the other and answers each, on the strand of its
// socket. Stream is a beast::tcp_stream, or a TlsStream over one.
template <class Stream>
class Session final : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
 public:
  template <class... Args>
  explicit Session(Shared& shared, Args&&... args)
      : stream_(std::forward<Args>(args)...), shared_(shared), executor_(lowest().get_executor()) {
    shared_.live.fetch_add(1);
    shared_.metrics.connectionOpened();
  }
  ~Session() override {
    {
      std::lock_guard<std::mutex> lock(shared_.mutex);
      if (registered_) shared_.sessions.erase(place_);
    }
    shared_.metrics.connectionClosed();
    shared_.live.fetch_sub(1);
  }

  void start() {
    {
      std::lock_guard<std::mutex> lock(shared_.mutex);
      place_ = shared_.sessions.insert(shared_.sessions.end(), this->weak_from_this());
      registered_ = true;
    }
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      lowest().expires_after(shared_.settings.requestTimeout);
      waiting_ = true;  // a stop closes a connection that has not even shaken hands
      stream_.async_handshake(ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                self->waiting_ = false;
                                if (ec) return self->closeNow();
                                self->readRequest();
                              });
    } else {
      readRequest();
    }
  }

  void drain() override {
    net::post(executor_, [self = this->shared_from_this()] {
      if (self->waiting_ && !(self->parser_ && self->parser_->got_some())) self->closeNow();
    });
  }

 private:
  // Some lines of a JSON lines body, in the piece of the body that holds them, and their answers.
  struct LineBlock {
    std::shared_ptr<std::string> piece;  // holds the lines
    std::size_t begin = 0;               // [begin, end) of the piece: whole lines
    std::size_t end = 0;
    std::string out;
    std::uint64_t records = 0;           // the lines answered
    bool done = false;
  };

  beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }
  std::uint64_t elapsedMicroseconds() const {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_).count());
  }

  void readRequest() {
    if (shared_.draining.load()) return shutdown();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(shared_.settings.maxHeader));
    parser_->body_limit(shared_.settings.maxBody);
    plan_ = CallPlan();
    counted_ = false;
    bodyRead_ = false;
    method_.clear();
    target_.clear();
    bytesIn_ = 0;
    bytesOut_ = 0;
    waiting_ = true;
    armReadTimer();
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                              self->onHeader(ec, bytes);
                            });
  }

  // The stream's own timeouts close the socket, which leaves no way to answer 408: a read is
  // bounded by a timer of the session's, which cancels it instead.
  void armReadTimer() {
    lowest().expires_never();
    timedOut_ = false;
    const std::uint64_t generation = ++readGeneration_;
    readTimer_.expires_after(shared_.settings.requestTimeout);
    readTimer_.async_wait([self = this->shared_from_this(), generation](beast::error_code ec) {
      if (ec || generation != self->readGeneration_) return;
      self->timedOut_ = true;
      beast::error_code ignored;
      self->lowest().socket().cancel(ignored);
    });
  }
  void readDone() {
    ++readGeneration_;
    readTimer_.cancel();
  }

  // A failed read: answer what deserves an answer, close quietly what the client ended.
  void onReadFailure(beast::error_code ec) {
    keepAlive_ = false;
    if (timedOut_) ec = beast::error::timeout;
    if (ec == http::error::body_limit && parser_->is_header_done()) {
      method_ = std::string(parser_->get().method_string());
      target_ = std::string(parser_->get().target());
    }
    if (ec == beast::error::timeout) {
      if (!parser_->got_some()) return closeNow();  // an idle kept-alive connection
      return send(ServiceCalls::error(408, "the request did not arrive within " +
                                               std::to_string(shared_.settings.requestTimeout.count() / 1000) +
                                               " s"));
    }
    if (ec == http::error::header_limit) {
      return send(ServiceCalls::error(431, "the request line and headers are longer than " +
                                               std::to_string(shared_.settings.maxHeader) + " bytes"));
    }
    if (ec == http::error::body_limit) {
      return send(ServiceCalls::error(413, "the body is longer than " + std::to_string(shared_.settings.maxBody) +
                                               " bytes (--max-body)"));
    }
    if (ec == http::error::end_of_stream || ec == http::error::partial_message || ec == net::error::eof ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset || !parser_->got_some()) {
      return closeNow();
    }
    send(ServiceCalls::error(400, "the request is not well-formed HTTP/1.1: " + ec.message()));
  }

  void onHeader(beast::error_code ec, std::size_t bytes) {
    readDone();
    waiting_ = false;
    bytesIn_ += bytes;
    started_ = Clock::now();
    if (ec) return onReadFailure(ec);
    shared_.metrics.requestStarted();
    counted_ = true;
    const auto& request = parser_->get();
    method_ = std::string(request.method_string());
    target_ = std::string(request.target());
    keepAlive_ = request.keep_alive();
    plan_ = shared_.calls.plan(view(request.method_string()), view(request.target()),
                               view(request[http::field::authorization]), view(request[http::field::content_type]));
    if (plan_.status != 200) {
      if (!parser_->is_done()) keepAlive_ = false;  // its body is not read
      return send(ServiceCalls::refusal(plan_));
    }
    if (beast::iequals(request[http::field::expect], "100-continue") && !parser_->is_done()) {
      continue_.emplace(http::status::continue_, request.version());
      return http::async_write(stream_, *continue_,
                               [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                                 self->bytesOut_ += bytes;
                                 if (ec) return self->closeNow();
                                 self->readBody();
                               });
    }
    readBody();
  }

  void readBody() {
    if (parser_->is_done()) return onBody({}, 0);
    const auto length = parser_->content_length();
    if (length && !parser_->chunked()) {
      if (plan_.lines) return startLines(nullptr, static_cast<std::size_t>(*length));
      return readWholeBody(static_cast<std::size_t>(*length));
    }
    armReadTimer();
    http::async_read(stream_, buffer_, *parser_,
                     [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                       self->onBody(ec, bytes);
                     });
  }

  // A body of known length is read straight into its text, in reads as large as the socket
  // gives, rather than through the parser's buffer (about three times faster on a large body).
  // The parser has checked the length against the limit.
  void readWholeBody(std::size_t length) {
    std::string& body = parser_->get().body();
    body.resize(length);
    const std::size_t buffered = std::min(length, buffer_.size());
    net::buffer_copy(net::buffer(body.data(), buffered), buffer_.data());
    buffer_.consume(buffered);
    if (buffered == length) {
      bodyRead_ = true;
      return onBody({}, length);
    }
    armReadTimer();
    net::async_read(stream_, net::buffer(body.data() + buffered, length - buffered),
                    [self = this->shared_from_this(), buffered](beast::error_code ec, std::size_t bytes) {
                      if (!ec) self->bodyRead_ = true;
                      self->onBody(ec, buffered + bytes);
                    });
  }

  void onBody(beast::error_code ec, std::size_t bytes) {
    readDone();
    bytesIn_ += bytes;
    if (ec) return onReadFailure(ec);
    shared_.metrics.addBytesIn(bytesIn_);
    started_ = Clock::now();
    if (plan_.lines) return startLines(std::make_shared<std::string>(std::move(parser_->get().body())), 0);
    std::string& body = parser_->get().body();
    CallReply reply = shared_.calls.answer(plan_, body, shared_.metrics);
    if (plan_.endpoint == Endpoint::Group || plan_.endpoint == Endpoint::Explain) {
      if (reply.status == 200) shared_.metrics.countRecords(plan_.endpoint, 1);
    }
    send(std::move(reply));
  }

  void setCommonHeaders(http::response_header<>& header, const std::string& contentType) {
    header.set(http::field::date, httpDate());
    header.set(http::field::content_type, contentType);
    header.set(http::field::cache_control, "no-store");
    header.set("X-Content-Type-Options", "nosniff");
    if (shared_.draining.load()) keepAlive_ = false;
  }

  void send(CallReply reply) {
    mode_ = reply.mode;
    status_ = reply.status;
    response_.emplace();
    response_->version(11);
    response_->result(reply.status);
    setCommonHeaders(response_->base(), reply.contentType);
    if (reply.page) {
      response_->set("Content-Security-Policy", shared_.calls.page().policy());
      response_->set("X-Frame-Options", "DENY");
      response_->set("Referrer-Policy", "no-referrer");
    }
    if (reply.unauthorized) response_->set(http::field::www_authenticate, "Bearer realm=\"marrowby\"");
    if (!reply.allow.empty()) response_->set(http::field::allow, reply.allow);
    if (reply.status == 503 || reply.status >= 400) {
      // A refused request may leave bytes the parser cannot place: start afresh.
      if (reply.status != 401 && reply.status != 404 && reply.status != 405) keepAlive_ = false;
    }
    response_->keep_alive(keepAlive_);
    response_->body() = std::move(reply.body);
    response_->prepare_payload();
    lowest().expires_after(shared_.settings.requestTimeout);
    http::async_write(stream_, *response_,
                      [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                        self->bytesOut_ += bytes;
                        self->finishRequest();
                        self->response_.reset();
                        if (ec) return self->closeNow();
                        self->afterAnswer();
                      });
  }

  void afterAnswer() {
    if (keepAlive_ && !shared_.draining.load()) return readRequest();
    if (parser_ && !parser_->is_done() && !bodyRead_) return linger();
    shutdown();
  }

  void finishRequest() {
    shared_.metrics.addBytesOut(bytesOut_);
    if (counted_) {
      shared_.metrics.requestEnded();
      counted_ = false;
    }
    const std::uint64_t micros = elapsedMicroseconds();
    shared_.metrics.countRequest(plan_.endpoint, mode_, status_, micros);
    shared_.log.write(method_, target_, status_, bytesOut_, micros);
  }

  // JSON lines: the body is read in pieces, each piece's whole lines grouped in blocks on the
  // grouping threads as soon as it has arrived, a few blocks at a time, and the answers sent as
  // chunks in the order of the lines while the rest of the body still arrives. whole is the body
  // already read (a chunked body), else length bytes are to be read.
  void startLines(std::shared_ptr<std::string> whole, std::size_t length) {
    mode_ = ModeLabel::Lines;
    status_ = 200;
    blocks_.clear();
    base_ = nextJob_ = jobsInFlight_ = 0;
    records_ = 0;
    carry_.clear();
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    headerSent_ = writing_ = failed_ = lastSent_ = false;

    streamHeader_.emplace();
    streamHeader_->version(11);
    streamHeader_->result(http::status::ok);
    setCommonHeaders(streamHeader_->base(), "application/x-ndjson");
    // An HTTP/1.0 client knows no chunks: its answers run to the end of the connection.
    rawStream_ = parser_->get().version() < 11;
    if (rawStream_) keepAlive_ = false;
    streamHeader_->version(rawStream_ ? 10 : 11);
    streamHeader_->keep_alive(keepAlive_);
    streamHeader_->chunked(!rawStream_);
    serializer_.emplace(*streamHeader_);
    lowest().expires_after(shared_.settings.requestTimeout);
    http::async_write_header(stream_, *serializer_,
                             [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                               self->bytesOut_ += bytes;
                               if (ec) return self->streamFailed();
                               self->headerSent_ = true;
                               self->writeNext();
                             });
    if (whole) {
      readingDone_ = true;
      bodyRead_ = true;
      shared_.metrics.addBytesIn(bytesIn_);
      addPiece(std::move(whole));
    } else {
      readingDone_ = false;
      remaining_ = length;
      readPiece();
    }
  }

  void readPiece() {
    const std::size_t size = std::min(remaining_, kPieceBytes);
    auto piece = std::make_shared<std::string>();
    piece->reserve(carry_.size() + size);
    piece->append(carry_);
    carry_.clear();
    const std::size_t at = piece->size();
    piece->resize(at + size);
    const std::size_t buffered = std::min(size, buffer_.size());
    net::buffer_copy(net::buffer(piece->data() + at, buffered), buffer_.data());
    buffer_.consume(buffered);
    if (buffered == size) return onPiece(std::move(piece), {}, size);
    armReadTimer();
    net::async_read(stream_, net::buffer(piece->data() + at + buffered, size - buffered),
                    [self = this->shared_from_this(), piece, buffered](beast::error_code ec, std::size_t bytes) {
                      self->readDone();
                      self->onPiece(piece, ec, buffered + bytes);
                    });
  }

  void onPiece(std::shared_ptr<std::string> piece, beast::error_code ec, std::size_t bytes) {
    if (failed_) return;
    // The answer has begun: a body that stops coming can only end the connection.
    if (ec) return streamFailed();
    bytesIn_ += bytes;
    remaining_ -= bytes;
    if (remaining_ > 0) {
      const std::size_t end = piece->rfind('\n');
      if (end == std::string::npos) {
        carry_ = std::move(*piece);  // a line longer than a piece: it goes on in the next
        return readPiece();
      }
      carry_.assign(piece->data() + end + 1, piece->size() - end - 1);
      piece->resize(end + 1);
      addPiece(std::move(piece));
      readPiece();
    } else {
      readingDone_ = true;
      bodyRead_ = true;
      shared_.metrics.addBytesIn(bytesIn_);
      addPiece(std::move(piece));
    }
    writeNext();
  }

  // Splits a piece into its lines (each ended in place by a NUL; the last by the text's own) and
  // queues them in blocks.
  // Queues a piece in blocks of whole lines of about kBlockBytes each; the grouping threads find
  // the lines of their block themselves, so that the connection's strand only hops from one
  // block's end to the next.
  void addPiece(std::shared_ptr<std::string> piece) {
    const std::size_t size = piece->size();
    for (std::size_t begin = 0; begin < size;) {
      std::size_t end = begin + kBlockBytes >= size ? size : piece->find('\n', begin + kBlockBytes);
      end = end == std::string::npos || end >= size ? size : end + 1;
      blocks_.push_back(LineBlock{piece, begin, end, {}, 0, false});
      begin = end;
    }
    schedule();
  }

  void schedule() {
    const std::size_t window = 4 * std::max(1u, shared_.settings.jobs);
    while (jobsInFlight_ < window && nextJob_ - base_ < blocks_.size()) {
      // A block stays in place (a deque keeps its elements where they are) until its job has come
      // back and its answers were sent.
      LineBlock* block = &blocks_[nextJob_ - base_];
      ++nextJob_;
      ++jobsInFlight_;
      const ServedTables* tables = plan_.tables;
      const bool explain = plan_.endpoint == Endpoint::Explain;
      net::post(shared_.pool, [self = this->shared_from_this(), block, tables, explain, cancelled = cancelled_] {
        thread_local std::vector<char> buffer(64 * 1024);
        // The block's lines, each ended in place by a NUL (the piece's last by the text's own);
        // blank lines are skipped. Blocks never share a byte, so each thread writes its own.
        char* text = block->piece->data();
        for (std::size_t start = block->begin; start < block->end && !cancelled->load();) {
          const void* newline = std::memchr(text + start, '\n', block->end - start);
          const std::size_t end = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - text) : block->end;
          std::size_t last = end;
          if (last > start && text[last - 1] == '\r') --last;
          std::size_t first = start;
          while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
          if (first < last) {
            text[last] = '\0';
            ServiceCalls::groupLine(*tables, explain, text + first, buffer, block->out);
            ++block->records;
          }
          start = end + 1;
        }
        net::post(self->executor_, [self, block] { self->blockDone(*block); });
      });
    }
  }

  void blockDone(LineBlock& block) {
    --jobsInFlight_;
    block.done = true;
    records_ += block.records;
    if (failed_) return;
    schedule();
    writeNext();
  }

  void writeNext() {
    if (writing_ || !headerSent_ || failed_ || lastSent_) return;
    if (blocks_.empty()) {
      if (!readingDone_ || jobsInFlight_ != 0) return;
      writing_ = true;
      lastSent_ = true;
      if (rawStream_) {
        writing_ = false;
        shared_.metrics.countRecords(plan_.endpoint, records_);
        finishRequest();
        releaseLines();
        return afterAnswer();
      }
      lowest().expires_after(shared_.settings.requestTimeout);
      return net::async_write(stream_, http::make_chunk_last(),
                              [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                                self->bytesOut_ += bytes;
                                self->writing_ = false;
                                if (ec) return self->streamFailed();
                                self->shared_.metrics.countRecords(self->plan_.endpoint, self->records_);
                                self->finishRequest();
                                self->releaseLines();
                                self->afterAnswer();
                              });
    }
    // Every block answered in a row goes in one chunk.
    outgoing_.clear();
    std::size_t ready = 0;
    while (ready < blocks_.size() && blocks_[ready].done) {
      if (!blocks_[ready].out.empty()) outgoing_.push_back(net::buffer(blocks_[ready].out));
      ++ready;
    }
    if (ready == 0) return;
    if (outgoing_.empty()) {
      for (; ready > 0; --ready, ++base_) blocks_.pop_front();
      return writeNext();
    }
    writing_ = true;
    lowest().expires_after(shared_.settings.requestTimeout);
    auto written = [self = this->shared_from_this(), ready](beast::error_code ec, std::size_t bytes) {
                       self->bytesOut_ += bytes;
                       self->writing_ = false;
                       if (ec) return self->streamFailed();
                       for (std::size_t i = 0; i < ready; ++i) self->blocks_.pop_front();
                       self->base_ += ready;
                       self->schedule();
                       self->writeNext();
                     };
    if (rawStream_) {
      net::async_write(stream_, outgoing_, std::move(written));
    } else {
      net::async_write(stream_, http::make_chunk(outgoing_), std::move(written));
    }
  }

  // The client went away (or stopped reading, or sending) mid-stream: the jobs in flight stop
  // early, nothing more is grouped for it, and the connection closes.
  void streamFailed() {
    if (failed_) return;
    failed_ = true;
    cancelled_->store(true);
    keepAlive_ = false;
    shared_.metrics.countRecords(plan_.endpoint, records_);
    finishRequest();
    closeNow();
  }

  void releaseLines() {
    std::deque<LineBlock>().swap(blocks_);
    std::string().swap(carry_);
    serializer_.reset();
    streamHeader_.reset();
  }

  // Reads and drops what the client still sends of a body that was not read, for a while, then
  // closes: a close with unread bytes would reset the connection and could lose the answer.
  void linger() {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      return shutdown();
    } else {
      beast::error_code ec;
      lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
      lingerUntil_ = Clock::now() + kLingerTime;
      lingered_ = 0;
      lingerRead();
    }
  }
  void lingerRead() {
    if constexpr (!std::is_same_v<Stream, TlsStream>) {
      if (lingered_ >= kLingerBytes || Clock::now() >= lingerUntil_) return closeNow();
      lowest().expires_at(lingerUntil_);
      discard_.resize(16 * 1024);
      lowest().async_read_some(net::buffer(discard_),
                               [self = this->shared_from_this()](beast::error_code ec, std::size_t bytes) {
                                 if (ec) return self->closeNow();
                                 self->lingered_ += bytes;
                                 self->lingerRead();
                               });
    }
  }

  void shutdown() {
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      lowest().expires_after(std::chrono::seconds(2));
      stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) { self->closeNow(); });
    } else {
      beast::error_code ec;
      lowest().socket().shutdown(tcp::socket::shutdown_send, ec);
      closeNow();
    }
  }

  void closeNow() {
    readDone();
    beast::error_code ec;
    lowest().socket().close(ec);
  }

  Stream stream_;
  Shared& shared_;
  // The strand of the connection, on which every step of the session runs.
  net::any_io_executor executor_;
  std::list<std::weak_ptr<SessionBase>>::iterator place_;
  bool registered_ = false;
  beast::flat_buffer buffer_;
  net::steady_timer readTimer_{executor_};
  std::uint64_t readGeneration_ = 0;
  bool timedOut_ = false;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  std::optional<http::response<http::empty_body>> continue_;
  CallPlan plan_;
  bool waiting_ = false;   // between requests, waiting for the first byte of the next
  bool counted_ = false;   // counted in the requests in flight
  bool bodyRead_ = false;  // the body was read without the parser (readWholeBody)
  bool keepAlive_ = true;
  std::string method_;
  std::string target_;
  Clock::time_point started_ = Clock::now();
  std::uint64_t bytesIn_ = 0;
  std::uint64_t bytesOut_ = 0;
  ModeLabel mode_ = ModeLabel::None;
  unsigned status_ = 0;
  // A body of JSON lines being answered: its blocks from the first not yet sent; base_ counts
  // those sent, nextJob_ the blocks handed to the grouping threads.
  std::deque<LineBlock> blocks_;
  std::size_t base_ = 0;
  std::size_t nextJob_ = 0;
  std::size_t jobsInFlight_ = 0;
  std::size_t remaining_ = 0;  // bytes of the body still to read
  std::vector<net::const_buffer> outgoing_;  // the answers of the chunk being sent
  std::string carry_;          // the start of a line whose end is still to come
  std::uint64_t records_ = 0;
  bool readingDone_ = false;
  bool lastSent_ = false;
  bool rawStream_ = false;  // HTTP/1.0: answers without chunks, ended by closing
  std::shared_ptr<std::atomic<bool>> cancelled_;
  bool headerSent_ = false;
  bool writing_ = false;
  bool failed_ = false;
  std::optional<http::response<http::empty_body>> streamHeader_;
  std::optional<http::response_serializer<http::empty_body>> serializer_;
  // Lingering close.
  Clock::time_point lingerUntil_;
  std::size_t lingered_ = 0;
  std::vector<char> discard_;
};

}  // namespace marrowby::host::serving
