#include "match/net/server.h"

#include "app/log/logger.h"

namespace cv {

struct Server::Listener final : IReliableUdpListener {
  explicit Listener(Server& s) : server(s) {}
  Server& server;

  void OnConnected(const UdpConnection& connection) override {
    auto handle = std::make_shared<UdpConnectionHandle>(connection);
    server.connections_[connection.Id()] = handle;
    server.OnPeerConnected.Raise(handle);
  }
  void OnDisconnected(const UdpConnection& connection) override {
    auto it = server.connections_.find(connection.Id());
    if (it == server.connections_.end()) return;
    const ConnectionHandle lost = std::move(it->second);
    server.connections_.erase(it);
    server.OnPeerDisconnected.Raise(lost);
  }
  void OnConnectFailed(std::int32_t) override {}  // the server never connects out
  void OnReceived(const UdpConnection& connection, std::vector<std::uint8_t> data) override {
    auto it = server.connections_.find(connection.Id());
    if (it == server.connections_.end()) return;
    const ConnectionHandle from = it->second;
    server.OnReceived.Raise(from, std::span<const std::uint8_t>(data));
  }
};

Server::Server(ServerSettings settings) : settings_(std::move(settings)), listener_(std::make_unique<Listener>(*this)) {
  if (settings_.port < 0 || settings_.port > 65535) {
    Logger::Error("[Server] Invalid port {0}", settings_.port);
    return;
  }
  if (settings_.connectedPeersLimit < 1) {
    Logger::Error("[Server] Invalid connected peers limit {0}", settings_.connectedPeersLimit);
    return;
  }
  ReliableUdpSettings udp;
  udp.acceptConnections = true;
  udp.bindAddress = settings_.bindAddress;
  udp.port = static_cast<std::uint16_t>(settings_.port);
  // A full host leaves further requests unanswered; those connects time out.
  udp.connectionLimit = static_cast<std::size_t>(settings_.connectedPeersLimit);
  udp.disconnectTimeoutMs = settings_.disconnectTimeout;
  udp.pingIntervalMs = settings_.pingInterval;
  udp.simulation.simulateLatency = settings_.simulateLatency;
  udp.simulation.simulatePacketLoss = settings_.simulatePacketLoss;
  udp.simulation.minLatencyMs = settings_.simulationMinLatency;
  udp.simulation.maxLatencyMs = settings_.simulationMaxLatency;
  udp.simulation.packetLossChance = settings_.simulationPacketLossChance;
  std::string error;
  host_ = ReliableUdpHost::Create(udp, &error);
  if (!host_) Logger::Error("[Server] Cannot listen: {0}", error);
}

Server::~Server() { host_.reset(); }

void Server::Update() {
  if (enabled_ && host_) host_->Poll(*listener_);
}

void Server::LateUpdate() {
  if (enabled_ && host_) host_->Flush();
}

void Server::Send(std::span<const std::uint8_t> data, DeliveryMode mode) {
  if (host_) host_->Broadcast(data, ToUdpDelivery(mode));
}

std::uint16_t Server::Port() const { return host_ ? host_->LocalPort() : 0; }
UdpStatistics Server::Statistics() const { return host_ ? host_->Statistics() : UdpStatistics{}; }

}  // namespace cv
