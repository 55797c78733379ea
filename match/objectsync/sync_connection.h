#pragma once
// The connection layer of object sync over reliable UDP. A server listens
// with a connection key and takes up to 250 peers; a client connects out
// with the key and refuses requests. Ordered reliable delivery for what must
// arrive, sequenced unreliable for the rest: a late state never overwrites
// a newer one.
//
// Events arrive only inside Process(), on the caller's thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/math/vector3.h"
#include "platform/net/reliable_udp.h"

namespace cv {

struct SyncConnectionSettings {
  static constexpr std::size_t MaxPeers = 250;
  static constexpr std::uint32_t DisconnectTimeoutMs = 10000;
};

// One connection and the attributes the roles keep on it.
class Connection {
 public:
  explicit Connection(UdpConnection udp) : udp_(std::move(udp)) {}

  const UdpConnection& Udp() const { return udp_; }
  bool IsConnected() const { return udp_.IsAlive(); }
  void Send(std::span<const std::uint8_t> bytes, bool reliable) const;
  void Disconnect() const { udp_.Disconnect(); }
  // The peer's ping: half the measured round trip, in ms.
  int PingMs() const { return static_cast<int>(udp_.RoundTripTimeMs() / 2); }
  float PacketLossPercent() const { return udp_.PacketLossPercent(); }

  // "PeerId": set by the server once the peer is admitted.
  std::optional<std::uint64_t> PeerId;
  // "Bitmask" (0 when unset) and "Position": the peer's context.
  std::optional<std::uint64_t> Bitmask;
  std::optional<Vector3> Position;
  // "Timestamp": this side's estimate of the other end's tick count.
  std::int32_t Timestamp = 0;

  // Bad datagrams: counted per second of ticks, logged once a second.
  std::int32_t badWindowStart = 0;
  std::int32_t badInWindow = 0;
  std::int32_t badUnlogged = 0;
  bool badLoggedInWindow = false;
  bool badDisconnected = false;

  void ClearAttributes();

 private:
  UdpConnection udp_;
};

class BaseServer {
 public:
  // Listens on `port` (0: any free one). Check IsListening().
  BaseServer(int port, std::string password);
  virtual ~BaseServer();

  bool IsListening() const { return host_ != nullptr; }
  const std::string& StartError() const { return startError_; }
  std::uint16_t Port() const;
  void Process();
  std::vector<Connection*> AllConnections() const;
  std::size_t ConnectedPeersCount() const;

  virtual void OnDisconnected(Connection& connection) = 0;
  virtual void OnReceivePacket(Connection& connection, std::span<const std::uint8_t> bytes) = 0;
  virtual void OnConnected(Connection& connection) = 0;
  virtual int GetPing() { return 0; }
  virtual float GetLoss();
  virtual std::uint32_t GetLoad();

 private:
  struct Events;
  void Connected(const UdpConnection& connection);
  void Disconnected(const UdpConnection& connection);
  void Received(const UdpConnection& connection, std::span<const std::uint8_t> data);

  std::unique_ptr<Events> events_;
  std::unique_ptr<ReliableUdpHost> host_;
  std::map<std::int32_t, std::unique_ptr<Connection>> connections_;
  std::string startError_;
};

class BaseClient {
 public:
  BaseClient(std::string address, int port, std::string password);
  virtual ~BaseClient();

  // Starts a connection request unless one is pending or connected.
  void Connect();
  void Process();
  void Send(std::span<const std::uint8_t> bytes, bool reliable);
  void Disconnect();
  void Terminate();
  bool HasPendingRequest() const { return attempt_ != 0; }
  Connection* GetConnection() const { return connection_.get(); }
  int Ping() const { return connection_ ? connection_->PingMs() : 0; }
  float PackageLoss() const;

  // The connection is lost; it is dropped once this returns.
  virtual void OnDisconnected() = 0;
  virtual void OnReceivePacket(std::span<const std::uint8_t> bytes) = 0;
  virtual void OnConnected() = 0;
  // A request that got no connection (refused, unanswered).
  virtual void OnConnectFailed() {}
  virtual int GetPing() { return Ping(); }
  virtual float GetLoss() { return PackageLoss(); }
  virtual std::uint32_t GetLoad();

 protected:
  std::string _address;
  int _port = 0;
  // The connection key; never logged.
  std::string _password;

 private:
  struct Events;
  void Connected(const UdpConnection& connection);
  void Disconnected(const UdpConnection& connection);
  void Failed(std::int32_t attempt);
  void Received(const UdpConnection& connection, std::span<const std::uint8_t> data);

  std::unique_ptr<Events> events_;
  std::unique_ptr<ReliableUdpHost> host_;
  std::unique_ptr<Connection> connection_;
  std::int32_t attempt_ = 0;
};

// A client that hands its events to callbacks.
class CallbackClient final : public BaseClient {
 public:
  using BaseClient::BaseClient;
  std::function<void(Connection&)> OnConnectedCallback;
  std::function<void(std::span<const std::uint8_t>)> OnReceivePacketCallback;
  std::function<void(Connection*)> OnDisconnectedCallback;

  void OnDisconnected() override {
    if (OnDisconnectedCallback) OnDisconnectedCallback(GetConnection());
  }
  void OnReceivePacket(std::span<const std::uint8_t> bytes) override {
    if (OnReceivePacketCallback) OnReceivePacketCallback(bytes);
  }
  void OnConnected() override {
    if (OnConnectedCallback && GetConnection()) OnConnectedCallback(*GetConnection());
  }
};

}  // namespace cv
