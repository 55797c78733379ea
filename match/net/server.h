#pragma once
// The match server's transport: listens on a UDP port for the devices of one
// match. Driven like Client (OnEnable/OnDisable, Update polls, LateUpdate
// sends what the frame queued).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/net/transport.h"
#include "platform/net/reliable_udp.h"

namespace cv {

// How many devices one match server lets connect: the seats a match may
// have (the game backend forms none larger).
inline constexpr std::size_t kMatchConnectionLimit = 10;

// The library's settings with the server's defaults: port 8080 (0 picks a
// free one, see Port()) and at most kMatchConnectionLimit live connections.
struct ServerSettings : ReliableUdpSettings {
  ServerSettings() {
    acceptConnections = true;
    port = 8080;
    connectionLimit = kMatchConnectionLimit;
  }
};

class Server final : public Transport {
 public:
  // Makes the library instance and starts listening; a port that cannot be
  // bound is logged (with the system's reason, see Error()) and leaves the
  // server not listening.
  explicit Server(ServerSettings settings = {});
  ~Server() override;

  void OnEnable() { enabled_ = true; }
  void OnDisable() { enabled_ = false; }
  bool IsEnabled() const { return enabled_; }
  void Update();
  void LateUpdate();
  // The wait between frames, asleep on the socket (see ReliableUdpHost).
  void SleepUntil(std::chrono::steady_clock::time_point due);

  // To every live connection, or only to the audience once one is set.
  void Send(std::span<const std::uint8_t> data, DeliveryMode mode) override;
  // The connections that take part in the match (the match server's seated
  // players): strangers get none of its traffic. Direct sends to a Peer are
  // not affected.
  void SetAudience(std::vector<UdpConnection> audience) { audience_ = std::move(audience); }

  Event<const UdpConnection&> OnPeerConnected;

  bool IsListening() const { return host_ != nullptr; }
  // Why the server is not listening; empty when it is.
  const std::string& Error() const { return error_; }
  std::uint16_t Port() const;
  // At most this many live connections (handshakes under way included).
  std::size_t ConnectionLimit() const { return settings_.connectionLimit; }
  std::size_t ConnectionCount() const { return host_ ? host_->ConnectionCount() : 0; }
  std::vector<UdpConnection> Connections() const;
  UdpStatistics Statistics() const;

 private:
  struct Listener;
  ServerSettings settings_;
  std::unique_ptr<ReliableUdpHost> host_;
  std::unique_ptr<Listener> listener_;
  std::string error_;
  std::optional<std::vector<UdpConnection>> audience_;
  bool enabled_ = false;
};

}  // namespace cv
