/*
 * Puts a server and a client on top of a reliable UDP host and keeps a Connection object for a
 * live link. Events arrive while Process() polls the host: a small listener forwards them to the
 * owner, which updates its connections and then calls a hook such as OnReceivePacket. Process()
 * must therefore be called regularly, or nothing connects, arrives or ends. If the host couldn't
 * be opened, the calls do nothing or return zero.
 */
#include "match/objectsync/sync_connection.h"

#include "platform/core/console.h"

namespace cv {

namespace {

DeliveryMode ModeOf(bool reliable) { return reliable ? DeliveryMode::ReliableOrdered : DeliveryMode::UnreliableSequenced; }

// Both ends take the timeout from here, so they agree on when a silent peer is gone.
ReliableUdpSettings CommonSettings() {
  ReliableUdpSettings s;
  s.disconnectTimeoutMs = SyncConnectionSettings::DisconnectTimeoutMs;
  return s;
}

}  // namespace

void Connection::Send(std::span<const std::uint8_t> bytes, bool reliable) const { udp_.Send(bytes, ModeOf(reliable)); }

void Connection::ClearAttributes() {
  PeerId.reset();
  Bitmask.reset();
  Position.reset();
  Timestamp = 0;
}

// ---- server ----

struct BaseServer::Events final : IReliableUdpListener {
  explicit Events(BaseServer& s) : server(s) {}
  void OnConnected(const UdpConnection& c) override { server.Connected(c); }
  void OnDisconnected(const UdpConnection& c) override { server.Disconnected(c); }
  // The server accepts connections and starts none, so there is no attempt to report on.
  void OnConnectFailed(std::int32_t) override {}
  void OnReceived(const UdpConnection& c, std::span<const std::uint8_t> data) override { server.Received(c, data); }
  BaseServer& server;
};

// A failed start doesn't throw: host_ stays empty and startError_ holds the reason. The listener
// keeps a reference to this object, which must stay at its address.
BaseServer::BaseServer(int port, std::string password) : events_(std::make_unique<Events>(*this)) {
  ReliableUdpSettings s = CommonSettings();
  s.acceptConnections = true;
  s.port = static_cast<std::uint16_t>(port);
  s.connectionLimit = SyncConnectionSettings::MaxPeers;
  s.connectionKey = std::move(password);
  host_ = ReliableUdpHost::Create(s, &startError_);
}

// Defined here because Events is complete only in this file, and its unique_ptr needs the full
// type to delete it.
BaseServer::~BaseServer() = default;

std::uint16_t BaseServer::Port() const { return host_ ? host_->LocalPort() : 0; }

void BaseServer::Process() {
  if (host_) host_->Poll(*events_);
}

// A copied list, so the map may change while a caller loops over it. The connections still belong
// to the map, and a pointer dies when its peer disconnects.
std::vector<Connection*> BaseServer::AllConnections() const {
  std::vector<Connection*> out;
  out.reserve(connections_.size());
  for (const auto& [id, c] : connections_) out.push_back(c.get());
  return out;
}

std::size_t BaseServer::ConnectedPeersCount() const { return host_ ? host_->ConnectionCount() : 0; }

float BaseServer::GetLoss() { return host_ ? host_->Statistics().packetLossPercent : 0.0f; }

std::uint32_t BaseServer::GetLoad() {
  return host_ ? static_cast<std::uint32_t>(host_->Statistics().bytesReceived) : 0;
}

void BaseServer::Connected(const UdpConnection& udp) {
  auto& slot = connections_[udp.Id()];
  slot = std::make_unique<Connection>(udp);
  // Called after storing, so the hook already finds the newcomer in AllConnections().
  OnConnected(*slot);
}

void BaseServer::Disconnected(const UdpConnection& udp) {
  auto it = connections_.find(udp.Id());
  if (it == connections_.end()) return;
  // Taken out of the map before the hook runs: the hook no longer finds the peer in
  // AllConnections(), but can still use the object, which lives until this method returns.
  std::unique_ptr<Connection> gone = std::move(it->second);
  connections_.erase(it);
  OnDisconnected(*gone);
}

void BaseServer::Received(const UdpConnection& udp, std::span<const std::uint8_t> data) {
  auto it = connections_.find(udp.Id());
  if (it != connections_.end()) OnReceivePacket(*it->second, data);
}

// ---- client ----

struct BaseClient::Events final : IReliableUdpListener {
  explicit Events(BaseClient& c) : client(c) {}
  void OnConnected(const UdpConnection& c) override { client.Connected(c); }
  void OnDisconnected(const UdpConnection& c) override { client.Disconnected(c); }
  void OnConnectFailed(std::int32_t attempt) override { client.Failed(attempt); }
  void OnReceived(const UdpConnection& c, std::span<const std::uint8_t> data) override { client.Received(c, data); }
  BaseClient& client;
};

// Opens the socket at once but contacts nobody until Connect(). A failure is logged and leaves the
// client inert.
BaseClient::BaseClient(std::string address, int port, std::string password)
    : _address(std::move(address)), _port(port), _password(std::move(password)),
      events_(std::make_unique<Events>(*this)) {
  std::string error;
  ReliableUdpSettings s = CommonSettings();
  s.acceptConnections = false;
  host_ = ReliableUdpHost::Create(s, &error);
  if (!host_) Console::LogError("[SyncClient] Cannot open a socket: " + error);
}

BaseClient::~BaseClient() = default;

void BaseClient::Connect() {
  // A nonzero attempt_ marks an attempt under way, so repeated calls while connecting or connected
  // change nothing.
  if (!host_ || attempt_ != 0 || connection_) return;
  std::string error;
  attempt_ = host_->Connect(_address, static_cast<std::uint16_t>(_port), &error, _password);
  // An immediate failure uses the same hook as a later one, but here it runs before Connect()
  // returns.
  if (attempt_ == 0) {
    Console::LogWarning("[SyncClient] Cannot connect to " + _address + ":" + std::to_string(_port) + ": " + error);
    OnConnectFailed();
  }
}

void BaseClient::Process() {
  if (host_) host_->Poll(*events_);
}

void BaseClient::Send(std::span<const std::uint8_t> bytes, bool reliable) {
  if (connection_) connection_->Send(bytes, reliable);
}

// connection_ stays set here; it is released when the host reports the end during Process().
void BaseClient::Disconnect() {
  if (connection_) connection_->Disconnect();
}

// Final: without a host, later calls to Connect() and Process() do nothing. The link is closed
// first, while its host still exists.
void BaseClient::Terminate() {
  Disconnect();
  connection_.reset();
  attempt_ = 0;
  host_.reset();
}

float BaseClient::PackageLoss() const { return connection_ ? connection_->PacketLossPercent() : 0.0f; }

std::uint32_t BaseClient::GetLoad() {
  return host_ ? static_cast<std::uint32_t>(host_->Statistics().bytesReceived) : 0;
}

void BaseClient::Connected(const UdpConnection& udp) {
  attempt_ = 0;
  connection_ = std::make_unique<Connection>(udp);
  OnConnected();
}

void BaseClient::Disconnected(const UdpConnection& udp) {
  // An event of a link other than the current one is ignored.
  if (!connection_ || !(connection_->Udp() == udp)) return;
  // The hook still sees the connection and its attributes. It may itself call Terminate(), which
  // releases connection_, hence the second check.
  OnDisconnected();
  if (connection_) connection_->ClearAttributes();
  connection_.reset();
}

void BaseClient::Failed(std::int32_t attempt) {
  // A late failure of an earlier attempt must not cancel the current one.
  if (attempt != attempt_) return;
  // Cleared before the hook, so that the hook can call Connect() again straight away.
  attempt_ = 0;
  OnConnectFailed();
}

void BaseClient::Received(const UdpConnection& udp, std::span<const std::uint8_t> data) {
  if (connection_ && connection_->Udp() == udp) OnReceivePacket(data);
}

}  // namespace cv
