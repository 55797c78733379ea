#pragma once
// The match server's transport: listens on a UDP port for the devices of one
// match. Driven like Client (OnEnable/OnDisable, Update polls, LateUpdate
// sends what the frame queued).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "match/net/transport.h"
#include "match/net/udp_connection.h"
#include "platform/net/reliable_udp.h"

namespace cv {

struct ServerSettings {
  std::int32_t port = 8080;  // 0: any free port (see Port())
  std::int32_t connectedPeersLimit = 10;
  std::uint32_t disconnectTimeout = 5000;  // ms
  std::uint32_t pingInterval = 1000;       // ms
  std::uint32_t updateTime = 10;           // ms; the library runs in our poll, so unused
  bool simulateLatency = false;
  bool simulatePacketLoss = false;
  std::uint32_t simulationMinLatency = 0;        // ms
  std::uint32_t simulationMaxLatency = 0;        // ms
  std::uint32_t simulationPacketLossChance = 0;  // percent
  std::string bindAddress = "0.0.0.0";
};

class Server final : public Transport {
 public:
  // Makes the library instance and starts listening; a port that cannot be
  // bound is logged and leaves the server not listening.
  explicit Server(ServerSettings settings = {});
  ~Server() override;

  void OnEnable() { enabled_ = true; }
  void OnDisable() { enabled_ = false; }
  bool IsEnabled() const { return enabled_; }
  void Update();
  void LateUpdate();

  // To every live connection.
  void Send(std::span<const std::uint8_t> data, DeliveryMode mode) override;

  Event<const ConnectionHandle&> OnPeerConnected;

  bool IsListening() const { return host_ != nullptr; }
  std::uint16_t Port() const;
  std::size_t ConnectionCount() const { return connections_.size(); }
  UdpStatistics Statistics() const;

 private:
  struct Listener;
  ServerSettings settings_;
  std::unique_ptr<ReliableUdpHost> host_;
  std::unique_ptr<Listener> listener_;
  bool enabled_ = false;
  std::unordered_map<std::int32_t, ConnectionHandle> connections_;
};

}  // namespace cv
