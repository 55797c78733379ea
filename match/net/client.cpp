/*
 * Keeps one outgoing reliable-UDP connection and turns library events into callbacks. Connect
 * starts an attempt and parks its callback; Update later polls the host, whose events reach the
 * nested listener, which settles the connection state and then runs the callback. Failures known
 * at once are queued for Update too. Without a host, sending and polling do nothing and connecting
 * reports a failure.
 */
#include "match/net/client.h"

#include "shell/log/logger.h"

#include <utility>

namespace cv {

namespace {

constexpr const char* kTimeoutError = "Connection attempt timed out";

UdpSimulation ToSimulation(const ClientDebugSettings& d) {
  UdpSimulation s;
  s.simulateLatency = d.simulateLatency;
  s.simulatePacketLoss = d.simulatePacketLoss;
  s.minLatencyMs = d.simulatedMinLatency;
  s.maxLatencyMs = d.simulatedMaxLatency;
  s.packetLossChance = d.simulatedPacketLossChance;
  return s;
}

}  // namespace

struct Client::Listener final : IReliableUdpListener {
  explicit Listener(Client& c) : client(c) {}
  Client& client;

  void OnConnected(const UdpConnection& connection) override {
    // attempt_ is 0 when nothing is pending, so a success arriving for an attempt already settled
    // fails this test.
    if (connection.Id() != client.attempt_ || client.connected_) {
      connection.Disconnect();  // not ours to keep
      return;
    }
    client.attempt_ = 0;
    client.connected_ = true;
    client.connection_ = connection;
    ConnectResult result;
    result.connection = client.connection_;
    client.Finish(result);
  }

  void OnDisconnected(const UdpConnection& connection) override {
    if (!client.connected_ || !(client.connection_ == connection)) return;
    // Cleared before raising, so a handler may connect again (or drop the client).
    const UdpConnection lost = std::exchange(client.connection_, UdpConnection());
    client.connected_ = false;
    client.OnPeerDisconnected.Raise(lost);
  }

  void OnConnectFailed(std::int32_t attempt) override {
    if (attempt != client.attempt_) return;
    // Cleared before Finish, otherwise a retry from inside the callback would be turned down as
    // already connecting.
    client.attempt_ = 0;
    ConnectResult result;
    result.timedOut = true;
    result.error = kTimeoutError;
    client.Finish(result);
  }

  void OnReceived(const UdpConnection& connection, std::span<const std::uint8_t> data) override {
    if (!(client.connection_ == connection)) return;
    client.OnReceived.Raise(connection, data);
  }
};

Client::Client(ClientSettings settings) : settings_(std::move(settings)), listener_(std::make_unique<Listener>(*this)) {
  settings_.acceptConnections = false;
  settings_.bindAddress = "0.0.0.0";
  settings_.port = 0;
  settings_.connectionLimit = 1;
  settings_.simulation = ToSimulation(DebugSettings);
  std::string error;
  host_ = ReliableUdpHost::Create(settings_, &error);
  if (!host_) Logger::Error("[Client] Cannot start the network library: {0}", error);
}

Client::~Client() {
  // The library instance stops here, closing its socket and connections.
  host_.reset();
}

void Client::Finish(const ConnectResult& result) {
  // Moved out and emptied before the call: the callback may call Connect, and the pending_ it
  // stores must not be overwritten afterwards.
  ConnectCallback done = std::move(pending_);
  pending_ = nullptr;
  if (done) done(result);
}

void Client::Connect(const std::string& address, std::int32_t port, ConnectCallback done) {
  if (connected_) throw ClientAlreadyConnected();
  ConnectResult failure;
  if (!host_) {
    failure.error = "The network library is not running";
  } else if (attempt_ != 0) {
    failure.error = "Client is already connecting";
  } else if (port <= 0 || port > 65535) {
    failure.error = "Invalid port " + std::to_string(port);
  } else {
    std::string error;
    // The range check above keeps this cast from wrapping; 65537 would become port 1. A result of
    // 0 means no attempt started.
    attempt_ = host_->Connect(address, static_cast<std::uint16_t>(port), &error);
    if (attempt_ != 0) {
      pending_ = std::move(done);
      return;
    }
    failure.error = error;
  }
  // Queued, not called, so `done` never runs before Connect returns.
  failures_.push_back(Failure{std::move(done), std::move(failure)});
}

void Client::Disconnect() {
  // connected_ is left alone here; only the listener's OnDisconnected clears it, and Connect keeps
  // throwing until then.
  if (host_) host_->DisconnectAll();
}

void Client::Update() {
  if (!enabled_ || !host_) return;
  host_->SetSimulation(ToSimulation(DebugSettings));
  std::vector<Failure> failures;
  // Swapped into a local list because a callback may call Connect and append to failures_ during
  // the loop; such a failure waits for the next Update.
  failures.swap(failures_);
  for (Failure& f : failures) {
    if (f.done) f.done(f.result);
  }
  host_->Poll(*listener_);
}

void Client::LateUpdate() {
  if (enabled_ && host_) host_->Flush();
}

void Client::Send(std::span<const std::uint8_t> data, DeliveryMode mode) {
  if (host_) host_->Broadcast(data, mode);
}

UdpStatistics Client::Statistics() const { return host_ ? host_->Statistics() : UdpStatistics{}; }
std::uint16_t Client::LocalPort() const { return host_ ? host_->LocalPort() : 0; }

}  // namespace cv
