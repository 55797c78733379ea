/*
 * Wraps one ReliableUdpHost: Update polls it, the poll calls the Listener, which raises the
 * server's events, and LateUpdate flushes what Send queued. If listening failed there is no host,
 * and the methods here fall back to doing nothing, a plain sleep, zero or an empty result.
 */
#include "match/net/server.h"

#include <thread>

#include "shell/log/logger.h"

namespace cv {

struct Server::Listener final : IReliableUdpListener {
  explicit Listener(Server& s) : server(s) {}
  Server& server;

  void OnConnected(const UdpConnection& connection) override { server.OnPeerConnected.Raise(connection); }
  void OnDisconnected(const UdpConnection& connection) override { server.OnPeerDisconnected.Raise(connection); }
  void OnConnectFailed(std::int32_t) override {}  // the server never connects out
  void OnReceived(const UdpConnection& connection, std::span<const std::uint8_t> data) override {
    server.OnReceived.Raise(connection, data);
  }
};

Server::Server(ServerSettings settings) : settings_(std::move(settings)), listener_(std::make_unique<Listener>(*this)) {
  // Set again here because the caller's settings may have turned it off.
  settings_.acceptConnections = true;
  host_ = ReliableUdpHost::Create(settings_, &error_);
  if (!host_) Logger::Error("[Server] Cannot listen: {0}", error_);
}

// Members are destroyed in reverse order, listener_ before host_, so the host is ended here while
// the listener still exists.
Server::~Server() { host_.reset(); }

void Server::Update() {
  if (enabled_ && host_) host_->Poll(*listener_);
}

void Server::LateUpdate() {
  if (enabled_ && host_) host_->Flush();
}

void Server::SleepUntil(std::chrono::steady_clock::time_point due) {
  if (host_)
    host_->SleepUntil(due);
  else
    std::this_thread::sleep_until(due);
}

void Server::Send(std::span<const std::uint8_t> data, DeliveryMode mode) {
  if (!host_) return;
  // An unset audience means everyone; one set to an empty list means no one.
  if (!audience_) {
    host_->Broadcast(data, mode);
    return;
  }
  for (const UdpConnection& connection : *audience_) connection.Send(data, mode);
}

std::uint16_t Server::Port() const { return host_ ? host_->LocalPort() : 0; }
std::vector<UdpConnection> Server::Connections() const {
  return host_ ? host_->Connections() : std::vector<UdpConnection>{};
}
UdpStatistics Server::Statistics() const { return host_ ? host_->Statistics() : UdpStatistics{}; }

}  // namespace cv
