#pragma once
// The device's transport: at most one connection, to the match server.
//
// A plain object driven by its owner: OnEnable/OnDisable as the component is
// enabled and disabled, Update once per frame while enabled (the poll: every
// event of the library reaches the game only there), LateUpdate at the end of
// the frame to send what the frame queued.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "match/net/transport.h"
#include "platform/net/reliable_udp.h"

namespace cv {

// The library's settings; their defaults are the client's (5000 ms
// disconnect timeout, 1000 ms keep-alive, 10 requests 500 ms apart). A
// client never accepts connections and holds one, on an ephemeral port.
struct ClientSettings : ReliableUdpSettings {};

// Process-wide; edited by the debug options and applied at the next poll.
struct ClientDebugSettings {
  bool simulateLatency = false;
  bool simulatePacketLoss = false;
  std::uint32_t simulatedMinLatency = 200;     // ms
  std::uint32_t simulatedMaxLatency = 300;     // ms
  std::uint32_t simulatedPacketLossChance = 10;  // percent
};

struct ConnectResult {
  UdpConnection connection;  // set on success
  bool timedOut = false;
  std::string error;  // empty on success
  bool Succeeded() const { return !connection.IsEmpty(); }
};

// Thrown by Connect while a connection is live.
class ClientAlreadyConnected : public std::logic_error {
 public:
  ClientAlreadyConnected() : std::logic_error("Client is already connected") {}
};

class Client final : public Transport {
 public:
  using ConnectCallback = std::function<void(const ConnectResult&)>;

  static inline ClientDebugSettings DebugSettings{};

  // Makes the library instance on an ephemeral local port.
  explicit Client(ClientSettings settings = {});
  ~Client() override;

  void OnEnable() { enabled_ = true; }
  void OnDisable() { enabled_ = false; }
  bool IsEnabled() const { return enabled_; }
  void Update();
  void LateUpdate();

  // Throws ClientAlreadyConnected when connected. Otherwise `done` runs, inside
  // a later poll, with the connection or with the failure (a timeout when the
  // server never answered or was full).
  void Connect(const std::string& address, std::int32_t port, ConnectCallback done);
  // Closes every connection; a pending connect fails.
  void Disconnect();
  void Send(std::span<const std::uint8_t> data, DeliveryMode mode) override;

  bool IsConnected() const { return connected_; }
  const UdpConnection& Connection() const { return connection_; }
  UdpStatistics Statistics() const;
  std::uint16_t LocalPort() const;

 private:
  struct Listener;
  struct Failure {
    ConnectCallback done;
    ConnectResult result;
  };
  void Finish(const ConnectResult& result);

  ClientSettings settings_;
  std::unique_ptr<ReliableUdpHost> host_;
  std::unique_ptr<Listener> listener_;
  bool enabled_ = false;
  bool connected_ = false;
  UdpConnection connection_;
  std::int32_t attempt_ = 0;
  ConnectCallback pending_;
  std::vector<Failure> failures_;  // reported at the next poll
};

}  // namespace cv
