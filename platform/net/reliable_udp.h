#pragma once
// Reliable UDP: connections, four delivery modes and a poll that delivers
// the library's events. The game sees only this header; the library behind it
// (ENet) stays in reliable_udp.cpp.
//
// Nothing happens behind the caller's back: connections are made, datagrams
// arrive and losses are noticed only inside Poll(), on the caller's thread.
// Sends are queued and leave at the next Poll() or Flush().
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

enum class DeliveryMode : std::uint8_t {
  ReliableUnordered,  // delivered once; order between messages not promised
  ReliableOrdered,    // delivered once, in send order
  Unreliable,         // may be lost or arrive out of order
  // May be lost; one older than the newest delivered is dropped, so what
  // arrives is in send order (states where only the latest counts).
  UnreliableSequenced,
};

// A poor network in software: a delay on every send and random drops of
// received datagrams. Applies to the library's own traffic too (drops), so
// resends and timeouts behave as on a real bad link.
struct UdpSimulation {
  bool simulateLatency = false;
  bool simulatePacketLoss = false;
  std::uint32_t minLatencyMs = 0;
  std::uint32_t maxLatencyMs = 0;
  std::uint32_t packetLossChance = 0;  // percent of received datagrams dropped
};

struct ReliableUdpSettings {
  // Address and port of the socket. Port 0 picks a free one (see LocalPort()).
  // Only a host that accepts connections takes requests from other hosts; a
  // client that only connects out leaves it false.
  bool acceptConnections = false;
  std::string bindAddress = "0.0.0.0";
  std::uint16_t port = 0;
  // Connections the host can hold at once. Requests beyond it go unanswered,
  // so the other side's connect fails by timeout.
  std::size_t connectionLimit = 1;
  std::uint32_t disconnectTimeoutMs = 5000;
  std::uint32_t pingIntervalMs = 1000;
  // A connect gives up after maxConnectAttempts * reconnectDelayMs; the first
  // resend of the request goes after reconnectDelayMs.
  std::uint32_t maxConnectAttempts = 10;
  std::uint32_t reconnectDelayMs = 500;
  // A request from another host holds a slot from its first datagram on. One
  // that has not completed the handshake within this time is dropped and its
  // slot freed, so forged requests cannot keep the host full. A real handshake
  // takes one round trip; the library resends its answer after 0.5, 1.5 s, so
  // 3 s also covers a slow, lossy link. A dropped peer's next request starts
  // afresh.
  std::uint32_t handshakeTimeoutMs = 3000;
  // Largest datagram sent or taken. A larger send is dropped; a larger one
  // arriving never reaches the listener. The library alone would take 32 MB
  // in one, which one connection could use to hold the receiver's thread.
  std::size_t maxDatagramBytes = 64 * 1024;
  // A host that accepts connections and has a key reports a connection only
  // once its first datagram equals the key; another first datagram, or none
  // within handshakeTimeoutMs, disconnects it unreported. Empty: no key.
  // The key is a secret: it is never logged.
  std::string connectionKey;
  UdpSimulation simulation;
  std::uint32_t simulationSeed = 0;  // 0: a random seed
};

struct UdpStatistics {
  std::uint64_t packetsSent = 0;
  std::uint64_t packetsReceived = 0;
  std::uint64_t bytesSent = 0;
  std::uint64_t bytesReceived = 0;
  std::uint64_t packetsDroppedBySimulation = 0;
  // The library's running estimate of reliable packets lost, percent, as
  // the mean over the live connections (0 without any).
  float packetLossPercent = 0.0f;
};

namespace detail {
class ReliableUdpCore;
}

// What a connection handle acts through: its host, or a test's stand-in for
// one. Calls name the connection by its id.
class UdpConnectionOwner {
 public:
  virtual ~UdpConnectionOwner() = default;
  virtual bool IsAlive(std::int32_t id) const = 0;
  virtual void Send(std::int32_t id, std::span<const std::uint8_t> data, DeliveryMode mode) = 0;
  virtual void Disconnect(std::int32_t id) = 0;
  virtual std::uint32_t RoundTripTime(std::int32_t id) const = 0;
  virtual float PacketLossPercent(std::int32_t /*id*/) const { return 0.0f; }
};

// One connection of one host, as a copyable handle: the one connection type
// of the match stack, from here up to the router's Peer. Ids are never
// reused by a host, so a handle to a closed connection never reaches a later
// one that took over the library's slot; it simply reads as not alive.
class UdpConnection {
 public:
  UdpConnection() = default;
  UdpConnection(std::weak_ptr<UdpConnectionOwner> owner, std::int32_t id) : core_(std::move(owner)), id_(id) {}

  std::int32_t Id() const { return id_; }
  bool IsEmpty() const { return id_ == 0; }
  bool IsAlive() const;

  // Queues the bytes for this connection; dropped when it is gone.
  void Send(std::span<const std::uint8_t> data, DeliveryMode mode) const;
  // Graceful close; the host reports the disconnection in a later Poll().
  void Disconnect() const;

  // Round trip the library measures, in ms; 0 when gone.
  std::uint32_t RoundTripTimeMs() const;
  // The library's estimate of this connection's reliable packets lost,
  // percent; 0 when gone.
  float PacketLossPercent() const;

  std::size_t Hash() const;
  // Same host and same connection; holds after the host is gone.
  friend bool operator==(const UdpConnection& a, const UdpConnection& b) {
    return a.id_ == b.id_ && !a.core_.owner_before(b.core_) && !b.core_.owner_before(a.core_);
  }

 private:
  std::weak_ptr<UdpConnectionOwner> core_;
  std::int32_t id_ = 0;
};

// What Poll() reports. Handlers may send, disconnect and connect; they must not
// destroy the host (a destroyed host stops after the current event).
class IReliableUdpListener {
 public:
  virtual ~IReliableUdpListener() = default;
  virtual void OnConnected(const UdpConnection& connection) = 0;
  // A connection that had been made is gone (closed by either side or timed
  // out). Reported once per connection.
  virtual void OnDisconnected(const UdpConnection& connection) = 0;
  // A Connect() that never got a connection; `attempt` is the id it returned.
  virtual void OnConnectFailed(std::int32_t attempt) = 0;
  // `data` views the library's packet and lasts only for this call.
  virtual void OnReceived(const UdpConnection& connection, std::span<const std::uint8_t> data) = 0;
};

class ReliableUdpHost {
 public:
  // Nullptr with `error` filled when the socket cannot be made or bound.
  static std::unique_ptr<ReliableUdpHost> Create(const ReliableUdpSettings& settings, std::string* error);
  ~ReliableUdpHost();
  ReliableUdpHost(const ReliableUdpHost&) = delete;
  ReliableUdpHost& operator=(const ReliableUdpHost&) = delete;

  std::uint16_t LocalPort() const;

  // Starts a connect. Returns the attempt's id, which the connection keeps
  // when it is made; 0 with `error` filled when the address does not resolve
  // or every slot is in use. A non-empty `key` is the connection's first
  // datagram, sent before the connection is reported here (the other host's
  // connectionKey).
  std::int32_t Connect(const std::string& address, std::uint16_t port, std::string* error,
                       std::string_view key = {});

  // Queues the bytes for every live connection.
  void Broadcast(std::span<const std::uint8_t> data, DeliveryMode mode);
  // Closes every connection gracefully and abandons pending connects (each
  // reported as failed by the next Poll()).
  void DisconnectAll();

  // Releases delayed sends that are due, delivers every pending library event
  // to the listener, then sends what is queued.
  void Poll(IReliableUdpListener& listener);
  // Sends what is queued now (delayed sends stay delayed).
  void Flush();
  // Sleeps until `due` waiting on the socket, for a program that polls once
  // a frame: the next Poll then skips asking the socket whether more came
  // when nothing did during the wait. Events still arrive only in Poll.
  void SleepUntil(std::chrono::steady_clock::time_point due);

  std::size_t ConnectionCount() const;
  std::vector<UdpConnection> Connections() const;

  void SetSimulation(const UdpSimulation& simulation);
  UdpStatistics Statistics() const;

 private:
  explicit ReliableUdpHost(std::shared_ptr<detail::ReliableUdpCore> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::ReliableUdpCore> core_;
};

}  // namespace cv

template <>
struct std::hash<cv::UdpConnection> {
  std::size_t operator()(const cv::UdpConnection& c) const { return c.Hash(); }
};
