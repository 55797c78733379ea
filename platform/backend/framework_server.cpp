/*
 * Serves framework clients over TCP or TLS: it accepts connections, greets them with its
 * serializer and heartbeat interval, and answers requests through the handler registered for their
 * route. All connections share one io_context and its threads, each on its own strand. Bytes
 * become frames, frames wait in a queue, handlers run one at a time per connection off the strand,
 * and replies come back to it to be written. A pending operation holds the connection alive; the
 * server's map holds only weak references. Handlers must be registered before Start, because the
 * route table is read without a lock.
 */
#include "platform/backend/framework_server.h"

#include <csignal>
#include <deque>
#include <unordered_map>

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/console.h"

namespace cv {

namespace {

using asio::ip::tcp;
using Strand = asio::strand<asio::io_context::executor_type>;
using ServerClock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 16384;
constexpr std::size_t kLoggedBytes = 64;

// Outside text in a log line: quoted, printable ASCII kept, the rest as \xNN, cut with its length said.
std::string QuotedField(const std::string& text) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < kLoggedBytes; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Quotes and backslashes go out as hex too, so the text can neither end its own quotes nor
    // imitate an escape; a newline becomes \x0a and the entry stays on one line.
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  out += '"';
  if (text.size() > kLoggedBytes) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

// Seven bits a byte, lowest first, with the top bit meaning that more follows: 300 gives 0xAC
// (0x2C | 0x80), then 0x02. A zero still takes one byte.
void PutVarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// A length-delimited protobuf field.
void PutField(std::string& out, int number, const std::string& bytes) {
  // Wire type 2 marks a length-delimited field, so field 1 has the key 0x0A and field 2 has 0x12.
  PutVarint(out, static_cast<std::uint64_t>(number) << 3 | 2);
  PutVarint(out, bytes.size());
  out += bytes;
}

// A process whose peer went away must not die of SIGPIPE: Asio sends with
// MSG_NOSIGNAL, and a write anywhere else (a library's) is covered here.
void IgnoreSigpipe() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
  }
}

}  // namespace

struct FrameworkServer::Impl {
  // Declared first and so destroyed last: the acceptor, the timer and the work guard refer to it.
  asio::io_context io;
  std::optional<asio::ssl::context> tls;
  std::optional<tcp::acceptor> acceptor;
  // The acceptor and its retry timer are touched only on this strand: the
  // accept handlers and Stop's close run on different threads.
  std::optional<Strand> acceptStrand;
  std::optional<asio::steady_timer> acceptRetry;
  std::vector<std::thread> threads;
  // Keeps io.run() from returning while nothing is pending; Stop releases it to let the threads
  // end.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;

  // Guards the map and the counter. `stopping` is also set under it, which closes the gap between
  // Accept and Stop.
  mutable std::mutex mutex;
  std::unordered_map<std::uint64_t, std::weak_ptr<Connection>> connections;
  std::uint64_t nextConnection = 0;
  std::atomic<bool> stopping{false};
  // One refusal line a second at most: a flood must not become a flood of log lines.
  std::atomic<std::int64_t> lastRefusalLog{0};

  // Compares whole clock seconds, so calls at 10.2 s and 10.9 s give one line and a call at 11.0 s
  // gives another. When several threads see a new second together, the exchange lets one of them
  // through.
  bool RefusalLogDue() {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(ServerClock::now().time_since_epoch()).count();
    std::int64_t last = lastRefusalLog.load();
    return now != last && lastRefusalLog.compare_exchange_strong(last, now);
  }
};

// Apart from the player and the closed flag, the changing state belongs to the strand and needs no
// lock. Must be owned by a shared_ptr: each asynchronous step captures one, and the object goes
// when the last step has finished.
class FrameworkServer::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(FrameworkServer& server, std::uint64_t number, Strand strand, tcp::socket socket)
      : server_(server), number_(number), strand_(std::move(strand)), socket_(std::move(socket)), timer_(strand_),
        reader_(server.settings_.maxFramePayload) {
    if (server_.impl_->tls) tlsStream_.emplace(socket_, *server_.impl_->tls);
  }

  std::uint64_t Number() const { return number_; }

  void Begin() {
    auto self = shared_from_this();
    asio::dispatch(strand_, [self] {
      self->lastHeard_ = ServerClock::now();
      // Started before the TLS handshake, so one time limit covers that and the HELLO together.
      self->ArmTimer(self->server_.settings_.handshakeTime);
      if (!self->tlsStream_) return self->Read();
      self->tlsStream_->async_handshake(asio::ssl::stream_base::server,
                                        asio::bind_executor(self->strand_, [self](const asio::error_code& error) {
                                          if (self->closed_) return;
                                          if (error) return self->Close("its TLS handshake failed: " + error.message(), false);
                                          self->Read();
                                        }));
    });
  }

  // From any thread.
  void Post(std::string bytes) {
    auto self = shared_from_this();
    asio::post(strand_, [self, bytes = std::move(bytes)]() mutable { self->Send(std::move(bytes)); });
  }

  void PostClose(const std::string& why) {
    auto self = shared_from_this();
    asio::post(strand_, [self, why] { self->Close(why, false); });
  }

  void SetPlayer(const std::string& player) {
    std::lock_guard lock(playerMutex_);
    player_ = player;
  }
  std::string Player() const {
    std::lock_guard lock(playerMutex_);
    return player_;
  }
  bool IsOpen() const { return !closedFlag_.load(); }

 private:
  void Log(const std::string& route, const std::string& what) const {
    Console::LogError(FrameworkServer::Describe(number_, route, Player()) + ": " + what);
  }

  void ArmTimer(std::chrono::milliseconds after) {
    // Setting a new expiry cancels the earlier wait, whose handler then gets an error and returns;
    // so one timer serves both the handshake and the silence limit.
    timer_.expires_after(after);
    auto self = shared_from_this();
    timer_.async_wait(asio::bind_executor(strand_, [self](const asio::error_code& error) {
      if (error || self->closed_) return;
      self->OnTimer();
    }));
  }

  void OnTimer() {
    const auto& settings = server_.settings_;
    if (!greeted_) return Close("no handshake within " + std::to_string(settings.handshakeTime.count()) + " ms", true);
    if (settings.heartbeatMs == 0) return;
    // The longest silence allowed: a heartbeat of 1000 ms and 3 idle heartbeats give 3000 ms. A
    // setting below 1 counts as 1, and the product is taken in 64 bits.
    const auto idle = std::chrono::milliseconds(std::int64_t{settings.heartbeatMs} * std::max(settings.idleHeartbeats, 1));
    const auto quiet = ServerClock::now() - lastHeard_;
    if (quiet >= idle) return Close("silent for " + std::to_string(idle.count()) + " ms", true);
    // Frames do not touch the timer; it sleeps for what is left of the limit. Last heard 1200 ms
    // ago out of 3000, it wakes after 1801 ms. The added millisecond makes up for the fraction cut
    // off by the cast, which would wake it just too early.
    ArmTimer(std::chrono::duration_cast<std::chrono::milliseconds>(idle - quiet) + std::chrono::milliseconds(1));
  }

  template <typename Handler>
  void ReadSome(Handler handler) {
    if (tlsStream_) tlsStream_->async_read_some(asio::buffer(buffer_), asio::bind_executor(strand_, std::move(handler)));
    else socket_.async_read_some(asio::buffer(buffer_), asio::bind_executor(strand_, std::move(handler)));
  }

  void Read() {
    // Pump calls this after a read and after a finished request alike; without the guard two reads
    // could fill the same buffer.
    if (closed_ || reading_) return;
    reading_ = true;
    auto self = shared_from_this();
    ReadSome([self](const asio::error_code& error, std::size_t bytes) {
      self->reading_ = false;
      if (self->closed_) return;
      if (error) {
        // A peer that leaves between frames is an ordinary end and goes unlogged; one that leaves
        // inside a frame is logged.
        const bool cut = self->reader_.HasPartialFrame();
        return self->Close(cut ? "the stream ended inside a frame" : std::string(), cut);
      }
      std::vector<Frame> frames;
      std::string broken;
      if (!self->reader_.Feed(std::string_view(self->buffer_.data(), bytes), frames, broken))
        return self->Close("a broken stream (" + broken + ")", true);
      for (Frame& frame : frames) self->pending_.push_back(std::move(frame));
      self->Pump();
    });
  }

  // Handles waiting frames while requests may be taken, then reads on.
  void Pump() {
    // Stops taking frames once maxInFlight requests are accepted, and reading stops with it, so
    // TCP slows the sender down. With a limit of 4 and six requests in one chunk, four are taken
    // and two wait; the first two replies let those in and the third starts the next read.
    while (!closed_ && !pending_.empty() && inFlight_ < server_.settings_.maxInFlight) {
      // Moved out first because Handle may close the connection, which clears the queue.
      Frame frame = std::move(pending_.front());
      pending_.pop_front();
      Handle(frame);
    }
    if (!closed_ && pending_.empty() && inFlight_ < server_.settings_.maxInFlight) Read();
  }

  void Handle(Frame& frame) {
    // Any handled frame counts as a sign of life, not just a heartbeat.
    lastHeard_ = ServerClock::now();
    const auto& settings = server_.settings_;
    if (!greeted_) {
      if (frame.type != FrameType::Hello) return Close("a frame before its handshake", true);
      greeted_ = true;
      HelloOk hello{static_cast<std::uint8_t>(settings.serializer == FrameworkSerializer::Protobuf ? 1 : 0),
                    settings.heartbeatMs};
      Send(EncodeFrame(FrameType::HelloOk, EncodeHelloOk(hello)));
      // From here the timer watches for silence; with a heartbeat of 0 it is stopped and a quiet
      // client may stay.
      if (settings.heartbeatMs > 0) ArmTimer(std::chrono::milliseconds(std::int64_t{settings.heartbeatMs} *
                                                                        std::max(settings.idleHeartbeats, 1)));
      else timer_.cancel();
      return;
    }
    switch (frame.type) {
      case FrameType::Heartbeat:
        return Send(EncodeFrame(FrameType::Heartbeat, ""));
      case FrameType::Request:
        return Dispatch(frame.payload);
      case FrameType::Hello:
        return Close("a second handshake", true);
      default:
        return Close("a server's frame from a client", true);
    }
  }

  void Dispatch(const std::string& payload) {
    RequestFrame frame;
    if (!DecodeRequest(payload, frame)) return Close("a request frame too short for its fields", true);
    auto request = std::make_shared<FrameworkRequest>(
        FrameworkRequest{number_, frame.id, std::move(frame.route), std::move(frame.body)});
    const auto it = server_.handlers_.find(request->route);
    if (it == server_.handlers_.end()) {
      // Answered right here without joining the queue, so this refusal can overtake the replies to
      // earlier requests; the connection stays open.
      Log(request->route, "no such route; refused");
      return Send(EncodeFrame(FrameType::Response,
                              EncodeResponse(request->id, true, server_.EncodeError("404", "no such route"))));
    }
    ++inFlight_;
    requests_.push_back({request, &it->second});
    RunNext();
  }

  // A connection's requests are answered one after another, in the order they came.
  void RunNext() {
    if (closed_ || running_ || requests_.empty()) return;
    running_ = true;
    auto [request, handler] = std::move(requests_.front());
    requests_.pop_front();
    auto self = shared_from_this();
    // Posted to the io_context and not to the strand: a slow handler then takes up one thread
    // while the connection can still read, push and answer heartbeats on others.
    asio::post(server_.impl_->io, [self, request = std::move(request), handler = handler] {
      FrameworkReply reply;
      // An exception leaving this lambda would pass through io.run() and end the process. The
      // client is told just "internal error"; the text goes to the log.
      try {
        reply = (*handler)(*request);
      } catch (const std::exception& e) {
        self->Log(request->route, std::string("its handler failed: ") + e.what());
        reply = FrameworkReply::Error("500", "internal error");
      }
      std::string bytes = EncodeFrame(
          FrameType::Response,
          EncodeResponse(request->id, reply.isError,
                         reply.isError ? self->server_.EncodeError(reply.code, reply.msg) : reply.body));
      asio::post(self->strand_, [self, bytes = std::move(bytes)]() mutable {
        // The flag and the count are settled before RunNext and Pump, which would otherwise still
        // see a running request and a full connection. If Send closes the connection, both return
        // at once.
        self->running_ = false;
        --self->inFlight_;
        self->Send(std::move(bytes));
        self->RunNext();
        self->Pump();
      });
    });
  }

  void Send(std::string bytes) {
    if (closed_) return;
    const std::size_t limit = server_.settings_.maxQueuedBytes;
    // A message is taken into an empty queue whatever its size, so one reply above the limit still
    // goes out. With a limit of 1000, 600 waiting and 500 more close the connection.
    if (queuedBytes_ > 0 && queuedBytes_ + bytes.size() > limit)
      return Close("it left more than " + std::to_string(limit) + " bytes unread", true);
    queuedBytes_ += bytes.size();
    queue_.push_back(std::move(bytes));
    if (!writing_) WriteNext();
  }

  void WriteNext() {
    if (closed_ || queue_.empty()) return;
    // One write at a time, so messages do not interleave. The buffer only refers to the front
    // string, which therefore stays queued until the write is done; a deque's push_back does not
    // move it.
    writing_ = true;
    auto self = shared_from_this();
    auto done = asio::bind_executor(strand_, [self](const asio::error_code& error, std::size_t) {
      self->writing_ = false;
      if (self->closed_) return;
      if (error) return self->Close(std::string(), false);
      self->queuedBytes_ -= self->queue_.front().size();
      self->queue_.pop_front();
      self->WriteNext();
    });
    if (tlsStream_) asio::async_write(*tlsStream_, asio::buffer(queue_.front()), std::move(done));
    else asio::async_write(socket_, asio::buffer(queue_.front()), std::move(done));
  }

 public:
  // On the strand. `logged`: the reason is worth a log line (a peer that just leaves is not).
  void Close(const std::string& why, bool logged) {
    // The first caller's reason counts; later calls do nothing. The flags go up before the
    // cancels, so the handlers these wake see closed_ and return.
    if (closed_) return;
    closed_ = true;
    closedFlag_ = true;
    if (logged) Log("", why + "; closed");
    asio::error_code ignored;
    timer_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    // A write in flight still reads the front until its handler runs.
    if (writing_ && !queue_.empty()) queue_.erase(std::next(queue_.begin()), queue_.end());
    else queue_.clear();
    pending_.clear();
    // A handler already running is left to finish; Send then drops its reply.
    requests_.clear();
    queuedBytes_ = 0;
    reader_.Reset();
    // Takes the server's mutex and may call onClosed_, so Close must not run with that mutex held.
    server_.Forget(number_);
  }

 private:
  FrameworkServer& server_;
  const std::uint64_t number_;
  Strand strand_;
  tcp::socket socket_;
  std::optional<asio::ssl::stream<tcp::socket&>> tlsStream_;
  asio::steady_timer timer_;
  std::array<char, kReadChunk> buffer_{};
  FrameReader reader_;
  std::deque<Frame> pending_;
  std::deque<std::pair<std::shared_ptr<FrameworkRequest>, const Handler*>> requests_;
  bool running_ = false;
  std::deque<std::string> queue_;
  std::size_t queuedBytes_ = 0;
  std::size_t inFlight_ = 0;
  bool greeted_ = false;
  bool reading_ = false;
  bool writing_ = false;
  bool closed_ = false;
  std::atomic<bool> closedFlag_{false};
  ServerClock::time_point lastHeard_{};
  mutable std::mutex playerMutex_;
  std::string player_;
};

FrameworkServer::FrameworkServer(FrameworkServerSettings settings, std::optional<FrameworkServerTls> tls)
    : settings_(std::move(settings)), tls_(std::move(tls)), impl_(std::make_unique<Impl>()) {}

// Joins the threads, which use this object and would end the process if destroyed while joinable.
FrameworkServer::~FrameworkServer() { Stop(); }

void FrameworkServer::On(const std::string& route, Handler handler) { handlers_[route] = std::move(handler); }

std::string FrameworkServer::Describe(std::uint64_t connection, const std::string& route, const std::string& player) {
  std::string line = "[FrameworkServer] connection " + std::to_string(connection);
  if (!route.empty()) line += " route " + QuotedField(route);
  if (!player.empty()) line += " player " + QuotedField(player);
  return line;
}

void FrameworkServer::LogRefused(const FrameworkRequest& request, const std::string& why) const {
  std::string player;
  {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->connections.find(request.connection);
    if (it != impl_->connections.end())
      if (auto c = it->second.lock()) player = c->Player();
  }
  Console::LogError(Describe(request.connection, request.route, player) + ": " + why + "; refused");
}

// Returns true without doing anything when already listening. After a failure the acceptor is
// empty again, so Start may be tried anew and Stop has nothing to do.
bool FrameworkServer::Start(std::string* error) {
  if (impl_->acceptor) return true;
  IgnoreSigpipe();
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    impl_->acceptor.reset();
    impl_->tls.reset();
    return false;
  };
  try {
    if (tls_) {
      impl_->tls.emplace(asio::ssl::context::tls_server);
      impl_->tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                              asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                              asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
      impl_->tls->use_certificate_chain(asio::buffer(tls_->certificatePem));
      impl_->tls->use_private_key(asio::buffer(tls_->keyPem), asio::ssl::context::pem);
    }
  } catch (const std::exception& e) {
    return fail(std::string("TLS setup failed: ") + e.what());
  }
  asio::error_code ec;
  const auto address = asio::ip::make_address(settings_.host, ec);
  if (ec) return fail("not an address: " + settings_.host);
  impl_->acceptor.emplace(impl_->io);
  const tcp::endpoint endpoint(address, settings_.port);
  impl_->acceptor->open(endpoint.protocol(), ec);
  if (!ec) impl_->acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) impl_->acceptor->bind(endpoint, ec);
  if (!ec) impl_->acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return fail("cannot listen on " + settings_.host + ":" + std::to_string(settings_.port) + ": " + ec.message());
  // Read back because a setting of port 0 lets the system choose.
  port_ = impl_->acceptor->local_endpoint().port();
  impl_->acceptStrand.emplace(asio::make_strand(impl_->io));
  impl_->acceptRetry.emplace(*impl_->acceptStrand);
  impl_->stopping = false;
  impl_->work.emplace(impl_->io.get_executor());
  Accept();
  const int threads = std::max(settings_.threads, 1);
  for (int i = 0; i < threads; ++i) impl_->threads.emplace_back([this] { impl_->io.run(); });
  return true;
}

// One accept is pending at a time and its handler starts the next. The strand is made beforehand,
// since the accepted socket is bound to it as its executor.
void FrameworkServer::Accept() {
  Strand strand = asio::make_strand(impl_->io);
  auto accepted = [this, strand](const asio::error_code& error, tcp::socket socket) {
    if (impl_->stopping) return;
    if (error) {
      // Out of descriptors, most likely: say so, wait a moment and go on.
      if (impl_->RefusalLogDue()) Console::LogError("[FrameworkServer] Cannot accept: " + error.message());
      // Without the pause, an error that persists would fail again at once in a tight loop.
      impl_->acceptRetry->expires_after(std::chrono::milliseconds(50));
      impl_->acceptRetry->async_wait([this](const asio::error_code& e) {
        if (!e && !impl_->stopping) Accept();
      });
      return;
    }
    asio::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::shared_ptr<Connection> connection;
    {
      std::lock_guard lock(impl_->mutex);
      const std::uint64_t number = ++impl_->nextConnection;
      // Asked again under the lock in which Stop sets the flag and lists the connections: a new
      // one is either on that list or never made.
      if (impl_->stopping) return;
      if (impl_->connections.size() >= settings_.maxConnections) {
        if (impl_->RefusalLogDue())
          Console::LogError(Describe(number, "", "") + ": over the limit of " + std::to_string(settings_.maxConnections) +
                            " connections; closed");
        socket.close(ignored);
      } else {
        connection = std::make_shared<Connection>(*this, number, strand, std::move(socket));
        impl_->connections[number] = connection;
      }
    }
    if (connection) connection->Begin();
    Accept();
  };
  impl_->acceptor->async_accept(strand, asio::bind_executor(*impl_->acceptStrand, std::move(accepted)));
}

void FrameworkServer::Forget(std::uint64_t connection) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->connections.erase(connection);
  }
  // Called after the lock is released, so the callback may itself use Push, IsOpen or SetPlayer. A
  // stopping server does not report.
  if (onClosed_ && !impl_->stopping) onClosed_(connection);
}

// Must not be called from a handler or from onClosed_: those run on the threads joined here.
void FrameworkServer::Stop() {
  if (!impl_->acceptor) return;
  asio::post(*impl_->acceptStrand, [this] {
    asio::error_code ignored;
    impl_->acceptor->close(ignored);
    impl_->acceptRetry->cancel();
  });
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    for (auto& [number, weak] : impl_->connections)
      if (auto c = weak.lock()) open.push_back(std::move(c));
  }
  for (auto& c : open) c->PostClose("the server stops");
  open.clear();
  impl_->work.reset();
  // What is left (reads and writes cancelled by the closes) finishes at once; a handler still running is waited for.
  for (std::thread& t : impl_->threads) t.join();
  impl_->threads.clear();
  // run() leaves the io_context stopped. The restart lets poll run handlers still queued and a
  // later Start use it again.
  impl_->io.restart();
  impl_->io.poll();
  {
    std::lock_guard lock(impl_->mutex);
    impl_->connections.clear();
  }
  impl_->acceptRetry.reset();
  impl_->acceptor.reset();
  impl_->acceptStrand.reset();
  impl_->tls.reset();
}

void FrameworkServer::SetPlayer(std::uint64_t connection, const std::string& playerId) {
  std::lock_guard lock(impl_->mutex);
  const auto it = impl_->connections.find(connection);
  if (it != impl_->connections.end())
    if (auto c = it->second.lock()) c->SetPlayer(playerId);
}

// True means the push was queued, not delivered: a close that reaches the strand first drops it.
bool FrameworkServer::Push(std::uint64_t connection, const std::string& route, const std::string& body) {
  std::shared_ptr<Connection> c;
  {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->connections.find(connection);
    if (it != impl_->connections.end()) c = it->second.lock();
  }
  if (!c || !c->IsOpen()) return false;
  c->Post(EncodeFrame(FrameType::Push, EncodePush(route, body)));
  return true;
}

bool FrameworkServer::IsOpen(std::uint64_t connection) const {
  std::lock_guard lock(impl_->mutex);
  const auto it = impl_->connections.find(connection);
  if (it == impl_->connections.end()) return false;
  auto c = it->second.lock();
  // The flag is set before the entry is erased, so a closing connection may still be found here.
  return c && c->IsOpen();
}

std::size_t FrameworkServer::OpenConnections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections.size();
}

std::string FrameworkServer::EncodeError(const std::string& code, const std::string& msg) const {
  if (settings_.serializer == FrameworkSerializer::Json) return nlohmann::json{{"code", code}, {"msg", msg}}.dump();
  // message Error { string code = 1; string msg = 2; map<string, string> metadata = 3; }
  std::string out;
  // Code "404" becomes 0A 03 34 30 34. Metadata is left out, which a protobuf reader takes as an
  // empty map.
  PutField(out, 1, code);
  PutField(out, 2, msg);
  return out;
}

}  // namespace cv
