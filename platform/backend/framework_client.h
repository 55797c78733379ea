#pragma once
// The backend framework's client library: one connection to the game
// backend over our framed protocol (frame.h), plain TCP or TLS through the
// platform's TCP client.
//
// Contract (the game's managed framework client is written against it):
// - Connect(host, port, handshake JSON) returns 0, or kInvalidHandshake for
//   text that is not a JSON object; the outcome arrives as events. While
//   connecting or connected a further Connect changes nothing.
// - Events, raised from the library's own thread in the order they happen:
//     1 Connected, 2 connection failed (TCP or TLS), 3 handshake failed
//     (refused, broken or timed out), 4 disconnected on request, 5 kicked,
//     6 connection lost (peer closed, broken stream, heartbeat), 7 error.
//   When 4, 5 or 6 is raised the state already reads Inited (or
//   Disconnecting while a Disconnect is under way).
// - Request(route, bytes, id, time-out ms; -1 = the default) returns non-zero
//   when it cannot send. Otherwise exactly one answer follows: the response
//   bytes, or an error code; kServerError carries the server's Error payload.
//   A request's own time-out fails it; a lost or closed connection fails every
//   request in flight.
// - Pushes arrive by route; the serializer is the one the server named in
//   its HELLO_OK.
// - With `polling` the callbacks are held until the owner calls Poll().
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace cv {

enum class FrameworkClientState : int { Inited = 0, Connecting = 1, Connected = 2, Disconnecting = 3, Unknown = 4 };
enum class FrameworkSerializer : int { Json = 0, Protobuf = 1 };

namespace framework_event {
constexpr int Connected = 1;
constexpr int ConnectFailed = 2;
constexpr int HandshakeFailed = 3;
constexpr int Disconnected = 4;
constexpr int Kicked = 5;
constexpr int ConnectionLost = 6;
constexpr int Error = 7;
}  // namespace framework_event

namespace framework_code {
constexpr int Ok = 0;
constexpr int Internal = -1;
constexpr int NotConnected = -2;
constexpr int InvalidHandshake = -3;
constexpr int Timeout = -4;
constexpr int ConnectionLost = -5;
constexpr int Busy = -6;
constexpr int ServerError = -12;
}  // namespace framework_code

// The library's texts for its return codes and events ("VMR-TIMEOUT").
std::string FrameworkCodeText(int code);
std::string FrameworkEventText(int event);

struct FrameworkClientOptions {
  bool tls = true;
  bool polling = false;
  // After a lost connection, connect again by itself (one attempt per
  // reconnectDelay) until connected or told to disconnect.
  bool reconnect = false;
  std::chrono::milliseconds connectionTimeout{30000};
  std::chrono::milliseconds requestTimeout{10000};  // the default for -1
  std::chrono::milliseconds reconnectDelay{1000};
  std::string certificateName;  // the name the server's certificate must carry; empty: the host
  std::string caFile;           // empty: the system store
};

struct FrameworkClientHandlers {
  std::function<void(std::uint32_t id, std::string body)> onResponse;
  std::function<void(std::uint32_t id, int code, std::string payload)> onError;
  std::function<void(std::string route, std::string body)> onPush;
  std::function<void(int event, std::string error, std::string description)> onEvent;
};

class FrameworkClient {
 public:
  FrameworkClient(FrameworkClientOptions options, FrameworkClientHandlers handlers);
  ~FrameworkClient();  // disconnects; no callback runs afterwards
  FrameworkClient(const FrameworkClient&) = delete;
  FrameworkClient& operator=(const FrameworkClient&) = delete;

  void SetCertificateName(std::string name);
  int Connect(const std::string& host, int port, const std::string& handshakeJson);
  void Disconnect();
  int Request(const std::string& route, std::string body, std::uint32_t id, int timeoutMs);
  FrameworkClientState State() const;
  FrameworkSerializer Serializer() const;
  // Polling mode: raises the held callbacks on the caller's thread; returns how many ran.
  std::size_t Poll();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace cv
