#pragma once
// The server side of the framework protocol (frame.h): TLS (or plain TCP)
// on one I/O context run by a few threads, no thread per connection.
//
//   connection:  accepted -> TLS handshake -> HELLO -> HELLO_OK -> requests, heartbeats, pushes -> closed
//
// What an outsider can make it hold is bounded by the settings below: a
// connection that has not said HELLO within `handshakeTime`, or says nothing
// for `idleHeartbeats` heartbeat intervals, is closed; so is one whose frame
// header announces more than `maxFramePayload`, one that leaves more than
// `maxQueuedBytes` unread (logged once), and one past `maxConnections`
// (closed on accept). A connection's requests are answered one after
// another in the order they came, and at most `maxInFlight` of them wait;
// its reading waits for the rest. A request's bytes
// are dropped once it is answered, and a closed connection leaves nothing.
//
// Routes are registered handlers; `Route<Args>` parses the body into a typed
// message first (a protobuf message, or anything with ParseFromString) and
// refuses one that does not parse. Handlers run on the I/O threads, those
// of different connections at once: they must be thread-safe. Unknown routes fail with "404"
// "no such route". Every log line names the connection, and the route and
// player where there is one, quoted and cut.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/frame.h"
#include "platform/backend/framework_client.h"

namespace cv {

struct FrameworkServerSettings {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0: one of the kernel's choice (Port())
  int threads = 4;
  std::size_t maxConnections = 4096;
  std::chrono::milliseconds handshakeTime{5000};
  // Sent in HELLO_OK; a connection silent for idleHeartbeats of them is closed.
  std::uint32_t heartbeatMs = 10000;
  int idleHeartbeats = 3;
  std::size_t maxFramePayload = kMaxFramePayload;
  std::size_t maxQueuedBytes = 1u << 20;
  std::size_t maxInFlight = 64;
  FrameworkSerializer serializer = FrameworkSerializer::Protobuf;
  // The error code of a request whose body does not parse as its route's message.
  std::string badRequestCode = "400";
};

// PEM text of the server's certificate (its chain after it) and key: TLS when set.
struct FrameworkServerTls {
  std::string certificatePem;
  std::string keyPem;
};

struct FrameworkRequest {
  std::uint64_t connection = 0;  // 1 for the first accepted connection
  std::uint32_t id = 0;
  std::string route;
  std::string body;
};

struct FrameworkReply {
  bool isError = false;
  std::string body;  // an answer's body
  std::string code;  // an error's
  std::string msg;

  static FrameworkReply Answer(std::string body) { return {false, std::move(body), {}, {}}; }
  template <typename Message>
  static FrameworkReply AnswerWith(const Message& message) {
    return Answer(message.SerializeAsString());
  }
  static FrameworkReply Error(std::string code, std::string msg) { return {true, {}, std::move(code), std::move(msg)}; }
};

class FrameworkServer {
 public:
  using Handler = std::function<FrameworkReply(const FrameworkRequest&)>;
  using ClosedHandler = std::function<void(std::uint64_t connection)>;

  explicit FrameworkServer(FrameworkServerSettings settings = {}, std::optional<FrameworkServerTls> tls = std::nullopt);
  ~FrameworkServer();
  FrameworkServer(const FrameworkServer&) = delete;
  FrameworkServer& operator=(const FrameworkServer&) = delete;

  // Register before Start.
  void On(const std::string& route, Handler handler);
  template <typename Args, typename F>
  void Route(const std::string& route, F handler) {
    On(route, [route, handler = std::move(handler), this](const FrameworkRequest& request) -> FrameworkReply {
      Args args;
      if (!args.ParseFromString(request.body)) {
        LogRefused(request, "its body does not parse");
        return FrameworkReply::Error(settings_.badRequestCode, "Malformed request");
      }
      return handler(request, args);
    });
  }
  // Called on an I/O thread once a connection is gone.
  void OnClosed(ClosedHandler handler) { onClosed_ = std::move(handler); }

  // Binds and starts serving; false with `error` when the address cannot be bound or TLS cannot be set up.
  bool Start(std::string* error = nullptr);
  // Closes every connection and joins the threads.
  void Stop();
  std::uint16_t Port() const { return port_; }

  // The player a connection has logged in as, for its log lines.
  void SetPlayer(std::uint64_t connection, const std::string& playerId);
  // Queues a push; false when the connection is not open (it may still close before it is sent).
  bool Push(std::uint64_t connection, const std::string& route, const std::string& body);
  bool IsOpen(std::uint64_t connection) const;
  std::size_t OpenConnections() const;

  // The framework's Error payload in the server's serializer.
  std::string EncodeError(const std::string& code, const std::string& msg) const;

  // A log line of one connection: "[FrameworkServer] connection 3 route "a.b" player "p1": what".
  static std::string Describe(std::uint64_t connection, const std::string& route, const std::string& player);

 private:
  struct Impl;
  class Connection;
  void LogRefused(const FrameworkRequest& request, const std::string& why) const;
  void Accept();
  void Forget(std::uint64_t connection);

  FrameworkServerSettings settings_;
  std::optional<FrameworkServerTls> tls_;
  std::map<std::string, Handler> handlers_;
  ClosedHandler onClosed_;
  std::unique_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
};

}  // namespace cv
