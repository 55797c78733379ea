/*
 * Plays the server side of the framed backend protocol on a loopback port, over plain TCP or TLS.
 * One thread accepts, and each connection gets a thread that reads bytes, cuts them into frames
 * and answers them, while test threads may push, kick, drop or release held requests on the same
 * connections. The server's mutex guards the connection list, handlers, held requests and records;
 * each connection has its own lock for reads and writes. Stop joins the threads before it closes
 * their sockets.
 */
#include "platform/testing/test_backend_server.h"

#include <cerrno>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nlohmann/json.hpp>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/backend/frame.h"
#include "platform/net/socket_util.h"

namespace cv::testing {

// One client's state, shared by its serving thread, the server's list and test threads that write
// to it. Once open turns false it stays so; greeted turns true when a hello is accepted, and only
// connections with both set count as sessions.
struct TestBackendServer::Connection {
  int number = 0;
  int fd = -1;
  SSL* ssl = nullptr;
  std::mutex io;  // one SSL object must not be read and written at once
  std::atomic<bool> open{true};
  std::atomic<bool> greeted{false};
  std::thread thread;

  // Writes everything; false once the peer is gone.
  bool Write(const std::string& bytes) {
    // Held for the whole message, so frames written by two threads cannot mix on the wire.
    std::lock_guard lock(io);
    std::size_t at = 0;
    // The offset tracks partial writes: if 60 of 100 bytes go out, the next round starts at 60.
    // Shut on another thread clears open and ends the loop, and the result is false if bytes were
    // left.
    while (at < bytes.size() && open) {
      if (ssl) {
        int n;
        {
          // SSL_write takes no MSG_NOSIGNAL flag as the plain send below does, so SIGPIPE from a
          // vanished peer is kept off here.
          net_detail::ScopedSigpipeBlock noSigpipe;
          n = SSL_write(ssl, bytes.data() + at, static_cast<int>(bytes.size() - at));
        }
        if (n > 0) {
          at += static_cast<std::size_t>(n);
          continue;
        }
        int e = SSL_get_error(ssl, n);
        // Both WANT codes mean try again later. OpenSSL expects the retry to repeat the same data,
        // which it does because the offset has not moved.
        if (e != SSL_ERROR_WANT_WRITE && e != SSL_ERROR_WANT_READ) return false;
      } else {
        ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n > 0) {
          at += static_cast<std::size_t>(n);
          continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
      }
      // The 50 ms limit makes the loop look at open again even when the socket never becomes
      // writable.
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 50);
    }
    return at == bytes.size();
  }

  void Shut() {
    // Shuts the socket down without closing it: the serving thread may still use the descriptor,
    // and a closed number could be handed to another socket. Stop closes it after the join.
    open = false;
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
};

TestBackendServer::TestBackendServer(TestBackendOptions options) : options_(std::move(options)) {
  if (!options_.certificates) return;
  auto [cert, key] = options_.certificates->ParseServerCredentials();
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  bool ok = ctx && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1;
  // The context holds its own references by now, so these are released on success and failure
  // alike.
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!ok) {
    // The destructor does not run when the constructor throws, so the context is freed here.
    SSL_CTX_free(ctx);
    throw std::runtime_error("test backend: TLS setup failed");
  }
  sslContext_ = ctx;
}

TestBackendServer::~TestBackendServer() {
  Stop();
  SSL_CTX_free(static_cast<SSL_CTX*>(sslContext_));
}

void TestBackendServer::Start() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 16) != 0)
    throw std::runtime_error("test backend: cannot listen");
  // Binding to port 0 let the kernel choose; this reads the chosen number back.
  socklen_t length = sizeof address;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // AcceptLoop polls without a time limit, and a write to this descriptor is how Stop wakes it.
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  stopping_ = false;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void TestBackendServer::Stop() {
  // True before Start and after an earlier Stop, which makes the destructor's call harmless after
  // an explicit one.
  if (!acceptThread_.joinable()) return;
  stopping_ = true;
  std::uint64_t v = 1;
  [[maybe_unused]] auto w = ::write(wakeFd_, &v, sizeof v);
  // Joined before the list is taken, so no connection can be added behind the swap.
  acceptThread_.join();
  std::vector<std::shared_ptr<Connection>> all;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but joined outside it, because a serving thread may need the same
    // mutex to finish its current frame.
    all.swap(connections_);
  }
  // All are shut before the first join, so the threads wind down side by side.
  for (auto& c : all) c->Shut();
  for (auto& c : all) {
    if (c->thread.joinable()) c->thread.join();
    if (c->ssl) SSL_free(c->ssl);
    ::close(c->fd);
  }
  ::close(listenFd_);
  ::close(wakeFd_);
  listenFd_ = wakeFd_ = -1;
}

void TestBackendServer::AcceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (stopping_) return;
    // An interrupted poll also ends up here: revents started at zero, so the loop polls again.
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto connection = std::make_shared<Connection>();
    // Numbers start at 1 in order of acceptance; Push and IsOpen find a connection by them.
    connection->number = ++accepted_;
    connection->fd = fd;
    std::lock_guard lock(mutex_);
    connections_.push_back(connection);
    connection->thread = std::thread([this, connection] { Serve(connection); });
  }
}

void TestBackendServer::Serve(std::shared_ptr<Connection> c) {
  if (sslContext_) {
    // A client that never finishes the TLS handshake must not hold the thread for good.
    timeval limit{5, 0};
    ::setsockopt(c->fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    c->ssl = SSL_new(static_cast<SSL_CTX*>(sslContext_));
    SSL_set_fd(c->ssl, c->fd);
    if (SSL_accept(c->ssl) != 1) {
      ERR_clear_error();
      // The connection stays in the list after a failed handshake; Stop later joins the thread and
      // frees the SSL object and socket.
      c->Shut();
      return;
    }
  }
  ::fcntl(c->fd, F_SETFL, ::fcntl(c->fd, F_GETFL) | O_NONBLOCK);
  // Kept outside the loop, so one reader sees the whole stream and a frame may span several reads.
  FrameReader reader;
  char buffer[16384];
  while (c->open && !stopping_) {
    // The result is not used, as each round tries a read anyway; 20 ms bounds how long a cleared
    // open or a stop goes unnoticed while idle.
    pollfd p{c->fd, POLLIN, 0};
    ::poll(&p, 1, 20);
    std::string data;
    bool closed = false;
    {
      std::lock_guard lock(c->io);
      // Reads until nothing is left, since bytes already inside the SSL object would not wake the
      // poll. The lock is dropped before frames are handled, because the answers go through Write,
      // which takes it again.
      while (true) {
        if (c->ssl) {
          int n = SSL_read(c->ssl, buffer, sizeof buffer);
          if (n > 0) {
            data.append(buffer, static_cast<std::size_t>(n));
            continue;
          }
          int e = SSL_get_error(c->ssl, n);
          if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) closed = true;
          ERR_clear_error();
        } else {
          ssize_t n = ::recv(c->fd, buffer, sizeof buffer, 0);
          if (n > 0) {
            data.append(buffer, static_cast<std::size_t>(n));
            continue;
          }
          if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed = true;
        }
        break;
      }
    }
    std::vector<Frame> frames;
    std::string error;
    if (!data.empty() && !reader.Feed(data, frames, error)) closed = true;
    // Frames from this round are handled even if the peer has just closed; the loop ends after
    // them.
    for (const auto& frame : frames) HandleFrame(c, static_cast<int>(frame.type), frame.payload);
    if (closed) break;
  }
  c->Shut();
}

void TestBackendServer::HandleFrame(const std::shared_ptr<Connection>& c, int type, const std::string& payload) {
  switch (static_cast<FrameType>(type)) {
    case FrameType::Hello: {
      bool stall;
      {
        std::lock_guard lock(mutex_);
        handshakes_.push_back(payload);
        // Copied under the lock because SetStallHandshake may change it from a test thread.
        stall = options_.stallHandshake;
      }
      // The hello is recorded but not answered; the connection stays open without counting as a
      // session.
      if (stall) return;
      HelloOk hello{static_cast<std::uint8_t>(options_.serializer == FrameworkSerializer::Protobuf ? 1 : 0),
                    options_.heartbeatMs};
      // Set before the answer goes out, so a test that sees its client connected also finds the
      // session.
      c->greeted = true;
      c->Write(EncodeFrame(FrameType::HelloOk, EncodeHelloOk(hello)));
      return;
    }
    case FrameType::Heartbeat:
      if (options_.answerHeartbeats) c->Write(EncodeFrame(FrameType::Heartbeat, ""));
      return;
    case FrameType::Request: {
      RequestFrame request;
      if (!DecodeRequest(payload, request)) return c->Shut();
      ArrivedRequest arrived{request.id, request.route, request.body, c->number};
      // Copied under the lock and run outside it, so a handler may itself call On, Arrived or
      // other methods that lock.
      Handler handler;
      {
        std::lock_guard lock(mutex_);
        arrived_.push_back(arrived);
        auto it = handlers_.find(request.route);
        if (it != handlers_.end()) handler = it->second;
      }
      BackendReply reply = handler ? handler(arrived) : BackendReply::Error("404", "no such route");
      if (reply.kind == BackendReply::Kind::Hold) {
        std::lock_guard lock(mutex_);
        // Keyed by request id alone: a later hold with the same id, even on another connection,
        // replaces this one.
        held_[request.id] = c;
        return;
      }
      Reply(c, request.id, reply);
      return;
    }
    default:
      c->Shut();  // a server frame from a client: the stream is not ours
  }
}

void TestBackendServer::Reply(const std::shared_ptr<Connection>& c, std::uint32_t id, const BackendReply& reply) {
  switch (reply.kind) {
    case BackendReply::Kind::Answer:
      c->Write(EncodeFrame(FrameType::Response, EncodeResponse(id, false, reply.body)));
      return;
    case BackendReply::Kind::Error:
      c->Write(EncodeFrame(FrameType::Response, EncodeResponse(id, true, EncodeError(reply))));
      return;
    // A Hold reply sends nothing.
    default:
      return;
  }
}

std::string TestBackendServer::EncodeError(const BackendReply& error) const {
  if (options_.serializer == FrameworkSerializer::Json) {
    nlohmann::json j = {{"code", error.code}, {"msg", error.msg}};
    if (error.metadata) j["metadata"] = *error.metadata;
    return j.dump();
  }
  // message Error { string code = 1; string msg = 2; map<string, string> metadata = 3; }
  using google::protobuf::internal::WireFormatLite;
  std::string out;
  {
    // The coded stream gives back its unused buffer space when destroyed, so this scope must close
    // before the string has its right length.
    google::protobuf::io::StringOutputStream stream(&out);
    google::protobuf::io::CodedOutputStream coded(&stream);
    WireFormatLite::WriteString(1, error.code, &coded);
    WireFormatLite::WriteString(2, error.msg, &coded);
    if (error.metadata) {
      for (const auto& [key, value] : *error.metadata) {
        // A protobuf map travels as one nested message per entry, key as field 1 and value as
        // field 2. The pair k, v encodes as 0a 01 6b 12 01 76, and field 3 then puts 1a 06 in
        // front.
        std::string entry;
        {
          google::protobuf::io::StringOutputStream entryStream(&entry);
          google::protobuf::io::CodedOutputStream entryCoded(&entryStream);
          WireFormatLite::WriteString(1, key, &entryCoded);
          WireFormatLite::WriteString(2, value, &entryCoded);
        }
        WireFormatLite::WriteBytes(3, entry, &coded);
      }
    }
  }
  return out;
}

void TestBackendServer::On(const std::string& route, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[route] = std::move(handler);
}

void TestBackendServer::On(const std::string& route, BackendReply reply) {
  On(route, [reply](const ArrivedRequest&) { return reply; });
}

void TestBackendServer::SetStallHandshake(bool stall) {
  std::lock_guard lock(mutex_);
  options_.stallHandshake = stall;
}

bool TestBackendServer::Release(std::uint32_t id, BackendReply reply) {
  std::shared_ptr<Connection> c;
  {
    std::lock_guard lock(mutex_);
    auto it = held_.find(id);
    if (it == held_.end()) return false;
    c = it->second.lock();
    // Removed before the reply is sent, so a second Release of the same id returns false.
    held_.erase(it);
  }
  // The held entry does not own its connection, which may be gone or shut by now. True means the
  // reply was handed to an open connection.
  if (!c || !c->open) return false;
  Reply(c, id, reply);
  return true;
}

// Returns a snapshot that shares ownership, so callers write without the server's mutex and a slow
// client does not block other threads that need it.
std::vector<std::shared_ptr<TestBackendServer::Connection>> TestBackendServer::Sessions() const {
  std::vector<std::shared_ptr<Connection>> out;
  std::lock_guard lock(mutex_);
  for (const auto& c : connections_)
    if (c->open && c->greeted) out.push_back(c);
  return out;
}

void TestBackendServer::Push(const std::string& route, const std::string& body) {
  for (auto& c : Sessions()) c->Write(EncodeFrame(FrameType::Push, EncodePush(route, body)));
}

bool TestBackendServer::Push(int connection, const std::string& route, const std::string& body) {
  for (auto& c : Sessions())
    if (c->number == connection) return c->Write(EncodeFrame(FrameType::Push, EncodePush(route, body)));
  return false;
}

void TestBackendServer::Kick(const std::string& reason) {
  for (auto& c : Sessions()) {
    c->Write(EncodeFrame(FrameType::Kick, reason));
    // Follows the write, so the reason is already with the kernel when the socket shuts down.
    c->Shut();
  }
}

void TestBackendServer::Drop() {
  std::lock_guard lock(mutex_);
  // Goes through the whole list instead of Sessions, so clients that have not finished the
  // handshake are cut off too.
  for (auto& c : connections_) c->Shut();
}

// Skips EncodeFrame, so a test can send partial or malformed frames.
void TestBackendServer::SendRaw(const std::string& bytes) {
  for (auto& c : Sessions()) c->Write(bytes);
}

std::vector<ArrivedRequest> TestBackendServer::Arrived() const {
  std::lock_guard lock(mutex_);
  return arrived_;
}

std::vector<std::string> TestBackendServer::Handshakes() const {
  std::lock_guard lock(mutex_);
  return handshakes_;
}

std::vector<std::uint32_t> TestBackendServer::Held() const {
  std::lock_guard lock(mutex_);
  std::vector<std::uint32_t> out;
  for (const auto& [id, c] : held_) out.push_back(id);
  return out;
}

int TestBackendServer::OpenSessions() const { return static_cast<int>(Sessions().size()); }

bool TestBackendServer::IsOpen(int connection) const {
  for (const auto& c : Sessions())
    if (c->number == connection) return true;
  return false;
}

bool TestBackendServer::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Tested before the clock and without the lock held, so a condition already true passes with a
  // zero timeout and may call the accessors above.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace cv::testing
