#include "platform/net/reliable_udp.h"

#include "platform/core/console.h"
#include "platform/core/secret.h"

#include <enet/enet.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <limits>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <utility>

// How the three delivery modes map onto ENet:
//
//   channel 0  reliable      ReliableUnordered (a channel of its own, so the
//                            ordering ENet adds never holds up the other mode)
//   channel 1  reliable      ReliableOrdered
//   channel 2  unsequenced   Unreliable
//   channel 3  sequenced     UnreliableSequenced (ENet drops what is older
//                            than the newest it delivered on the channel)
//
// With a connection key, the accepting host holds a new connection back
// (KeyPending) until its first datagram, on channel 1, equals the key; the
// connecting host sends the key on that channel as soon as ENet connects, so
// it leads everything the connection sends in order.
//
// ENet numbers its peers by slot and reuses a slot as soon as it is free, so
// the id a connection carries here is our own counter, never reused by a host.

namespace cv {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::size_t kChannelCount = 4;
constexpr enet_uint8 kKeyChannel = 1;
// Service calls per poll at most; each reads up to 256 datagrams.
constexpr int kMaxServiceRounds = 1024;

enet_uint8 ChannelOf(DeliveryMode mode) {
  switch (mode) {
    case DeliveryMode::ReliableUnordered: return 0;
    case DeliveryMode::ReliableOrdered: return 1;
    case DeliveryMode::Unreliable: return 2;
    case DeliveryMode::UnreliableSequenced: return 3;
  }
  return 2;
}

enet_uint32 FlagsOf(DeliveryMode mode) {
  switch (mode) {
    case DeliveryMode::Unreliable: return ENET_PACKET_FLAG_UNSEQUENCED;
    case DeliveryMode::UnreliableSequenced: return 0;
    default: return ENET_PACKET_FLAG_RELIABLE;
  }
}

bool IsReliable(DeliveryMode mode) {
  return mode == DeliveryMode::ReliableUnordered || mode == DeliveryMode::ReliableOrdered;
}

void InitializeLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

}  // namespace

namespace detail {

class ReliableUdpCore final : public UdpConnectionOwner, public std::enable_shared_from_this<ReliableUdpCore> {
 public:
  explicit ReliableUdpCore(const ReliableUdpSettings& settings)
      : settings_(settings),
        rng_(settings.simulationSeed != 0 ? settings.simulationSeed : std::random_device{}()) {}

  ~ReliableUdpCore() override { Destroy(); }

  bool Open(std::string* error);
  void Stop();

  std::uint16_t LocalPort() const;
  std::int32_t Connect(const std::string& address, std::uint16_t port, std::string* error, std::string_view key);
  void Send(std::int32_t id, std::span<const std::uint8_t> data, DeliveryMode mode) override;
  void Broadcast(std::span<const std::uint8_t> data, DeliveryMode mode) { Send(kEveryone, data, mode); }
  void Disconnect(std::int32_t id) override;
  void DisconnectAll();
  void Poll(IReliableUdpListener& listener);
  void Flush();
  void SleepUntil(SteadyClock::time_point due);
  bool IsAlive(std::int32_t id) const override { return !stopped_ && live_.count(id) != 0; }
  std::uint32_t RoundTripTime(std::int32_t id) const override;
  float PacketLossPercent(std::int32_t id) const override;
  std::size_t ConnectionCount() const { return live_.size(); }
  std::vector<UdpConnection> Connections();
  void SetSimulation(const UdpSimulation& simulation) { settings_.simulation = simulation; }
  UdpStatistics Statistics();

 private:
  static constexpr std::int32_t kEveryone = 0;
  static constexpr auto kLogInterval = std::chrono::seconds(30);
  static constexpr std::size_t kMaxLoggedSources = 1024;

  // Handshake: another host's request that has not completed yet.
  // KeyPending: connected in ENet, waiting for the connection key.
  enum class SlotState { Free, Connecting, Handshake, KeyPending, Connected };
  struct Slot {
    SlotState state = SlotState::Free;
    std::int32_t id = 0;
    SteadyClock::time_point deadline{};
    enet_uint32 connectId = 0;  // tells a Handshake slot's request from a later one
    std::string key;            // Connecting: the key to send first
  };
  // Dropped handshakes of one source address, for a log line now and then.
  struct DroppedHandshakes {
    SteadyClock::time_point lastLogged{};
    std::uint32_t unlogged = 0;
  };
  struct Delayed {
    SteadyClock::time_point due;
    std::uint64_t order;
    std::int32_t target;  // a connection id, or kEveryone
    enet_uint8 channel;
    ENetPacket* packet;
  };

  static int Intercept(ENetHost* host, ENetEvent* event);
  static std::mutex& RegistryMutex();
  static std::unordered_map<ENetHost*, ReliableUdpCore*>& Registry();

  Slot& SlotOf(ENetPeer* peer) { return slots_[static_cast<std::size_t>(peer - host_->peers)]; }
  std::int32_t NextId();
  void Deliver(std::int32_t target, enet_uint8 channel, ENetPacket* packet);
  void ReleaseDueSends();
  void ExpireConnects(std::vector<std::int32_t>& failed);
  void ExpireHandshakes();
  void LogDroppedHandshakes(SteadyClock::time_point now);
  void Report(ENetPeer* peer, Slot& slot, IReliableUdpListener& listener);
  void RefuseKey(ENetPeer* peer, const char* reason);
  void Handle(const ENetEvent& event, IReliableUdpListener& listener);
  void ServiceUntilDrained(IReliableUdpListener& listener, bool quiet);
  void Destroy();

  ReliableUdpSettings settings_;
  ENetHost* host_ = nullptr;
  std::vector<Slot> slots_;
  std::unordered_map<std::int32_t, ENetPeer*> live_;
  std::int32_t lastId_ = 0;
  std::vector<std::int32_t> abandoned_;  // connect attempts to report as failed
  std::vector<Delayed> delayed_;         // a min-heap on (due, order)
  std::unordered_map<std::string, DroppedHandshakes> droppedHandshakes_;
  std::uint64_t delayedOrder_ = 0;
  SteadyClock::time_point lastReliableDue_[kChannelCount]{};
  std::mt19937 rng_;
  UdpStatistics stats_;
  bool polling_ = false;
  bool stopped_ = false;
  // The last SleepUntil saw no datagram arrive in the whole of its wait.
  bool quiet_ = false;
};

std::mutex& ReliableUdpCore::RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unordered_map<ENetHost*, ReliableUdpCore*>& ReliableUdpCore::Registry() {
  static std::unordered_map<ENetHost*, ReliableUdpCore*> registry;
  return registry;
}

// ENet hands every received datagram to this hook before reading it; a 1
// drops it. ENetHost has no user pointer, hence the registry.
int ReliableUdpCore::Intercept(ENetHost* host, ENetEvent*) {
  ReliableUdpCore* core = nullptr;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(host);
    if (it != Registry().end()) core = it->second;
  }
  if (core == nullptr) return 0;
  const UdpSimulation& sim = core->settings_.simulation;
  if (!sim.simulatePacketLoss || sim.packetLossChance == 0) return 0;
  std::uniform_int_distribution<std::uint32_t> percent(0, 99);
  if (percent(core->rng_) < sim.packetLossChance) {
    ++core->stats_.packetsDroppedBySimulation;
    return 1;
  }
  return 0;
}

bool ReliableUdpCore::Open(std::string* error) {
  InitializeLibrary();
  if (settings_.connectionLimit == 0 || settings_.connectionLimit >= ENET_PROTOCOL_MAXIMUM_PEER_ID) {
    if (error) *error = "connection limit must be between 1 and 4094";
    return false;
  }
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, settings_.bindAddress.c_str()) != 0) {
    if (error) *error = "invalid bind address " + settings_.bindAddress;
    return false;
  }
  address.port = settings_.port;
  errno = 0;
  host_ = enet_host_create(&address, settings_.connectionLimit, kChannelCount, 0, 0);
  if (host_ == nullptr) {
    // ENet keeps the reason to itself; errno still holds the socket's.
    const int reason = errno;
    if (error) {
      *error = "cannot open UDP socket on " + settings_.bindAddress + ":" + std::to_string(settings_.port);
      if (reason != 0) *error += ": " + std::string(std::strerror(reason));
    }
    return false;
  }
  host_->maximumPacketSize = settings_.maxDatagramBytes;
  slots_.assign(host_->peerCount, Slot{});
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry()[host_] = this;
  }
  host_->intercept = &ReliableUdpCore::Intercept;
  return true;
}

void ReliableUdpCore::Stop() {
  stopped_ = true;
  if (!polling_) Destroy();
}

void ReliableUdpCore::Destroy() {
  stopped_ = true;
  for (Delayed& d : delayed_) {
    if (d.packet->referenceCount == 0) enet_packet_destroy(d.packet);
  }
  delayed_.clear();
  if (host_ == nullptr) return;
  // Tell the other ends at once rather than letting them time out.
  for (auto& [id, peer] : live_) enet_peer_disconnect_now(peer, 0);
  live_.clear();
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().erase(host_);
  }
  enet_host_destroy(host_);
  host_ = nullptr;
}

std::uint16_t ReliableUdpCore::LocalPort() const {
  if (host_ == nullptr) return 0;
  ENetAddress address{};
  if (enet_socket_get_address(host_->socket, &address) != 0) return 0;
  return address.port;
}

std::int32_t ReliableUdpCore::NextId() {
  do {
    lastId_ = lastId_ == std::numeric_limits<std::int32_t>::max() ? 1 : lastId_ + 1;
  } while (live_.count(lastId_) != 0);
  return lastId_;
}

std::int32_t ReliableUdpCore::Connect(const std::string& address, std::uint16_t port, std::string* error,
                                      std::string_view key) {
  if (host_ == nullptr || stopped_) {
    if (error) *error = "host is stopped";
    return 0;
  }
  ENetAddress target{};
  if (enet_address_set_host(&target, address.c_str()) != 0) {
    if (error) *error = "cannot resolve " + address;
    return 0;
  }
  target.port = port;
  ENetPeer* peer = enet_host_connect(host_, &target, kChannelCount, 0);
  if (peer == nullptr) {
    if (error) *error = "no free connection slot";
    return 0;
  }
  const std::uint32_t attempts = std::max<std::uint32_t>(1, settings_.maxConnectAttempts);
  const std::uint32_t delay = std::max<std::uint32_t>(1, settings_.reconnectDelayMs);
  const std::uint32_t total = attempts * delay;
  // The request's first resend follows the round-trip estimate; start it at
  // the reconnect delay. Our own deadline below ends the attempt on time.
  peer->roundTripTime = delay;
  peer->roundTripTimeVariance = 0;
  enet_peer_timeout(peer, 0, total, total);
  Slot& slot = SlotOf(peer);
  slot.state = SlotState::Connecting;
  slot.id = NextId();
  slot.deadline = SteadyClock::now() + std::chrono::milliseconds(total);
  slot.key = std::string(key);
  return slot.id;
}

void ReliableUdpCore::Send(std::int32_t id, std::span<const std::uint8_t> data, DeliveryMode mode) {
  if (host_ == nullptr || stopped_) return;
  if (id != kEveryone && live_.count(id) == 0) return;
  ENetPacket* packet = enet_packet_create(data.data(), data.size(), FlagsOf(mode));
  if (packet == nullptr) return;
  const enet_uint8 channel = ChannelOf(mode);
  const UdpSimulation& sim = settings_.simulation;
  if (sim.simulateLatency && sim.maxLatencyMs > 0) {
    const std::uint32_t lo = std::min(sim.minLatencyMs, sim.maxLatencyMs);
    std::uniform_int_distribution<std::uint32_t> latency(lo, sim.maxLatencyMs);
    SteadyClock::time_point due = SteadyClock::now() + std::chrono::milliseconds(latency(rng_));
    // A reliable channel must not overtake itself in the queue; unreliable
    // sends may, as on a real network.
    if (IsReliable(mode)) {
      due = std::max(due, lastReliableDue_[channel]);
      lastReliableDue_[channel] = due;
    }
    delayed_.push_back(Delayed{due, delayedOrder_++, id, channel, packet});
    std::push_heap(delayed_.begin(), delayed_.end(), [](const Delayed& a, const Delayed& b) {
      return a.due != b.due ? a.due > b.due : a.order > b.order;
    });
    return;
  }
  Deliver(id, channel, packet);
}

void ReliableUdpCore::Deliver(std::int32_t target, enet_uint8 channel, ENetPacket* packet) {
  if (target == kEveryone) {
    for (auto& [id, peer] : live_) enet_peer_send(peer, channel, packet);
  } else if (auto it = live_.find(target); it != live_.end()) {
    enet_peer_send(it->second, channel, packet);
  }
  // Sent to nobody (or refused): ENet only frees packets it holds.
  if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

void ReliableUdpCore::ReleaseDueSends() {
  const auto later = [](const Delayed& a, const Delayed& b) {
    return a.due != b.due ? a.due > b.due : a.order > b.order;
  };
  const SteadyClock::time_point now = SteadyClock::now();
  while (!delayed_.empty() && delayed_.front().due <= now) {
    std::pop_heap(delayed_.begin(), delayed_.end(), later);
    Delayed d = delayed_.back();
    delayed_.pop_back();
    Deliver(d.target, d.channel, d.packet);
  }
}

void ReliableUdpCore::Disconnect(std::int32_t id) {
  if (host_ == nullptr || stopped_) return;
  if (auto it = live_.find(id); it != live_.end()) enet_peer_disconnect(it->second, 0);
}

void ReliableUdpCore::DisconnectAll() {
  if (host_ == nullptr || stopped_) return;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    if (slot.state == SlotState::Connected) {
      enet_peer_disconnect(&host_->peers[i], 0);
    } else if (slot.state == SlotState::Connecting) {
      // ENet drops a connecting peer without an event; report it ourselves.
      enet_peer_reset(&host_->peers[i]);
      abandoned_.push_back(slot.id);
      slot = Slot{};
    }
  }
}

void ReliableUdpCore::ExpireConnects(std::vector<std::int32_t>& failed) {
  const SteadyClock::time_point now = SteadyClock::now();
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    if (slot.state == SlotState::Connecting && slot.deadline <= now) {
      enet_peer_reset(&host_->peers[i]);
      failed.push_back(slot.id);
      slot = Slot{};
    }
  }
}

// Incoming requests get no event from the library until they complete, and
// it would keep an unanswered one for its full timeout (30 s and more).
void ReliableUdpCore::ExpireHandshakes() {
  const SteadyClock::time_point now = SteadyClock::now();
  bool dropped = false;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& slot = slots_[i];
    if (slot.state == SlotState::Connecting || slot.state == SlotState::Connected) continue;
    ENetPeer& peer = host_->peers[i];
    if (slot.state == SlotState::KeyPending) {
      if (slot.deadline <= now) {
        RefuseKey(&peer, "sent no connection key");
        slot = Slot{};
      }
      continue;
    }
    const bool pending = peer.state >= ENET_PEER_STATE_ACKNOWLEDGING_CONNECT &&
                         peer.state <= ENET_PEER_STATE_CONNECTION_SUCCEEDED;
    if (!pending) {
      slot = Slot{};
    } else if (slot.state == SlotState::Free || slot.connectId != peer.connectID) {
      slot.state = SlotState::Handshake;
      slot.connectId = peer.connectID;
      slot.deadline = now + std::chrono::milliseconds(settings_.handshakeTimeoutMs);
    } else if (slot.deadline <= now) {
      // Silently: an answer would go to an address the request may have forged.
      char ip[64] = "?";
      enet_address_get_host_ip(&peer.address, ip, sizeof ip);
      enet_peer_reset(&peer);
      slot = Slot{};
      if (droppedHandshakes_.size() >= kMaxLoggedSources && droppedHandshakes_.count(ip) == 0) {
        std::erase_if(droppedHandshakes_, [&](const auto& e) {
          return e.second.unlogged == 0 && now - e.second.lastLogged >= kLogInterval;
        });
        if (droppedHandshakes_.size() >= kMaxLoggedSources) continue;
      }
      ++droppedHandshakes_[ip].unlogged;
      dropped = true;
    }
  }
  if (dropped) LogDroppedHandshakes(now);
}

// One line per source address at most every kLogInterval, with the count since.
void ReliableUdpCore::LogDroppedHandshakes(SteadyClock::time_point now) {
  for (auto& [ip, source] : droppedHandshakes_) {
    if (source.unlogged == 0) continue;
    if (source.lastLogged != SteadyClock::time_point{} && now - source.lastLogged < kLogInterval) continue;
    Console::LogWarning("[ReliableUdp] Dropped " + std::to_string(source.unlogged) + " connection request(s) from " +
                        ip + " that did not complete the handshake within " +
                        std::to_string(settings_.handshakeTimeoutMs) + " ms");
    source.lastLogged = now;
    source.unlogged = 0;
  }
}

void ReliableUdpCore::Report(ENetPeer* peer, Slot& slot, IReliableUdpListener& listener) {
  slot.state = SlotState::Connected;
  live_[slot.id] = peer;
  listener.OnConnected(UdpConnection(weak_from_this(), slot.id));
}

// Unanswered and unreported; the reason names the fault, never the key.
void ReliableUdpCore::RefuseKey(ENetPeer* peer, const char* reason) {
  char ip[64] = "?";
  enet_address_get_host_ip(&peer->address, ip, sizeof ip);
  Console::LogWarning(std::string("[ReliableUdp] Refused a connection from ") + ip + ": it " + reason);
  enet_peer_disconnect_now(peer, 0);
}

void ReliableUdpCore::Handle(const ENetEvent& event, IReliableUdpListener& listener) {
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      Slot& slot = SlotOf(event.peer);
      const bool outgoing = slot.state == SlotState::Connecting;
      if (!outgoing) {
        if (!settings_.acceptConnections) {
          enet_peer_reset(event.peer);
          slot = Slot{};
          return;
        }
        slot.id = NextId();
      }
      enet_peer_timeout(event.peer, 0, settings_.disconnectTimeoutMs, settings_.disconnectTimeoutMs);
      enet_peer_ping_interval(event.peer, settings_.pingIntervalMs);
      if (outgoing && !slot.key.empty()) {
        ENetPacket* packet = enet_packet_create(slot.key.data(), slot.key.size(), ENET_PACKET_FLAG_RELIABLE);
        if (packet != nullptr && enet_peer_send(event.peer, kKeyChannel, packet) != 0) enet_packet_destroy(packet);
        slot.key.clear();
      }
      if (!outgoing && !settings_.connectionKey.empty()) {
        slot.state = SlotState::KeyPending;
        slot.deadline = SteadyClock::now() + std::chrono::milliseconds(settings_.handshakeTimeoutMs);
        return;
      }
      Report(event.peer, slot, listener);
      return;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      Slot& slot = SlotOf(event.peer);
      const Slot was = slot;
      slot = Slot{};
      if (was.state == SlotState::Connected) {
        live_.erase(was.id);
        listener.OnDisconnected(UdpConnection(weak_from_this(), was.id));
      } else if (was.state == SlotState::Connecting) {
        listener.OnConnectFailed(was.id);
      }
      return;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      // The handler reads the packet in place; it is freed once it returns.
      ENetPacket* packet = event.packet;
      Slot& slot = SlotOf(event.peer);
      if (slot.state == SlotState::KeyPending) {
        // Whatever comes first must be the key, on its channel.
        const std::string_view got(reinterpret_cast<const char*>(packet->data), packet->dataLength);
        const bool match = event.channelID == kKeyChannel && ConstantTimeEquals(got, settings_.connectionKey);
        enet_packet_destroy(packet);
        if (match) {
          Report(event.peer, slot, listener);
        } else {
          RefuseKey(event.peer, "sent a wrong connection key");
          slot = Slot{};
        }
        return;
      }
      if (slot.state == SlotState::Connected) {
        listener.OnReceived(UdpConnection(weak_from_this(), slot.id),
                            std::span<const std::uint8_t>(packet->data, packet->dataLength));
      }
      enet_packet_destroy(packet);
      return;
    }
    case ENET_EVENT_TYPE_NONE:
      return;
  }
}

void ReliableUdpCore::Poll(IReliableUdpListener& listener) {
  if (host_ == nullptr || stopped_ || polling_) return;
  auto self = shared_from_this();  // a handler may drop the owning host
  polling_ = true;
  const bool quiet = std::exchange(quiet_, false);
  ReleaseDueSends();
  std::vector<std::int32_t> failed;
  failed.swap(abandoned_);
  for (std::int32_t id : failed) {
    if (stopped_) break;
    listener.OnConnectFailed(id);
  }
  ServiceUntilDrained(listener, quiet);
  failed.clear();
  if (!stopped_) {
    ExpireConnects(failed);
    ExpireHandshakes();
  }
  for (std::int32_t id : failed) {
    if (stopped_) break;
    listener.OnConnectFailed(id);
  }
  if (!stopped_) enet_host_flush(host_);
  polling_ = false;
  if (stopped_) Destroy();
}

// ENet takes a datagram of 0 bytes for "nothing more to read" and stops
// reading for that service call, so a stream of empty datagrams would leave
// everything behind them waiting for later frames. Service again while the
// socket still holds datagrams, up to a bound, so that junk costs CPU only.
// After a wait that saw the socket empty throughout, one service call reads
// whatever came since, without asking the socket again.
void ReliableUdpCore::ServiceUntilDrained(IReliableUdpListener& listener, bool quiet) {
  ENetEvent event;
  for (int round = 0; round < kMaxServiceRounds && !stopped_; ++round) {
    while (!stopped_ && enet_host_service(host_, &event, 0) > 0) Handle(event, listener);
    if (stopped_ || quiet) return;
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    if (enet_socket_wait(host_->socket, &condition, 0) != 0 || (condition & ENET_SOCKET_WAIT_RECEIVE) == 0) return;
  }
}

// The wait between two frames, spent asleep on the socket rather than in a
// sleep followed by a poll: a wait that times out tells the next Poll the
// socket stayed empty. A datagram arriving ends the socket wait early; it
// waits for the next Poll like before, and the rest of the time is slept.
void ReliableUdpCore::SleepUntil(SteadyClock::time_point due) {
  quiet_ = false;
  const auto now = SteadyClock::now();
  if (due <= now) return;
  if (host_ == nullptr || stopped_) {
    std::this_thread::sleep_until(due);
    return;
  }
  const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due - now).count();
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(wait / 1000000000);
  timeout.tv_nsec = static_cast<long>(wait % 1000000000);
  pollfd socket{};
  socket.fd = host_->socket;
  socket.events = POLLIN;
  if (::ppoll(&socket, 1, &timeout, nullptr) == 0) {
    quiet_ = true;
    return;
  }
  std::this_thread::sleep_until(due);
}

void ReliableUdpCore::Flush() {
  if (host_ == nullptr || stopped_) return;
  ReleaseDueSends();
  enet_host_flush(host_);
}

std::uint32_t ReliableUdpCore::RoundTripTime(std::int32_t id) const {
  auto it = live_.find(id);
  return it == live_.end() || stopped_ ? 0 : it->second->roundTripTime;
}

float ReliableUdpCore::PacketLossPercent(std::int32_t id) const {
  auto it = live_.find(id);
  if (it == live_.end() || stopped_) return 0.0f;
  return 100.0f * static_cast<float>(it->second->packetLoss) / static_cast<float>(ENET_PEER_PACKET_LOSS_SCALE);
}

std::vector<UdpConnection> ReliableUdpCore::Connections() {
  std::vector<UdpConnection> out;
  if (stopped_) return out;
  out.reserve(live_.size());
  for (auto& [id, peer] : live_) out.push_back(UdpConnection(weak_from_this(), id));
  return out;
}

UdpStatistics ReliableUdpCore::Statistics() {
  if (host_ != nullptr) {
    // ENet's own counters are 32-bit; fold them into ours and restart them.
    stats_.packetsSent += host_->totalSentPackets;
    stats_.packetsReceived += host_->totalReceivedPackets;
    stats_.bytesSent += host_->totalSentData;
    stats_.bytesReceived += host_->totalReceivedData;
    host_->totalSentPackets = host_->totalReceivedPackets = 0;
    host_->totalSentData = host_->totalReceivedData = 0;
  }
  float loss = 0.0f;
  if (!stopped_)
    for (const auto& [id, peer] : live_) loss += static_cast<float>(peer->packetLoss) / static_cast<float>(ENET_PEER_PACKET_LOSS_SCALE);
  stats_.packetLossPercent = live_.empty() || stopped_ ? 0.0f : 100.0f * loss / static_cast<float>(live_.size());
  return stats_;
}

}  // namespace detail

bool UdpConnection::IsAlive() const {
  auto core = core_.lock();
  return core && core->IsAlive(id_);
}

void UdpConnection::Send(std::span<const std::uint8_t> data, DeliveryMode mode) const {
  if (id_ == 0) return;
  if (auto core = core_.lock()) core->Send(id_, data, mode);
}

void UdpConnection::Disconnect() const {
  if (auto core = core_.lock()) core->Disconnect(id_);
}

std::uint32_t UdpConnection::RoundTripTimeMs() const {
  auto core = core_.lock();
  return core ? core->RoundTripTime(id_) : 0;
}

float UdpConnection::PacketLossPercent() const {
  auto core = core_.lock();
  return core ? core->PacketLossPercent(id_) : 0.0f;
}

std::size_t UdpConnection::Hash() const { return id_ == 0 ? 0 : std::hash<std::int32_t>{}(id_); }

std::unique_ptr<ReliableUdpHost> ReliableUdpHost::Create(const ReliableUdpSettings& settings, std::string* error) {
  auto core = std::make_shared<detail::ReliableUdpCore>(settings);
  if (!core->Open(error)) return nullptr;
  return std::unique_ptr<ReliableUdpHost>(new ReliableUdpHost(std::move(core)));
}

ReliableUdpHost::~ReliableUdpHost() { core_->Stop(); }

std::uint16_t ReliableUdpHost::LocalPort() const { return core_->LocalPort(); }

std::int32_t ReliableUdpHost::Connect(const std::string& address, std::uint16_t port, std::string* error,
                                      std::string_view key) {
  return core_->Connect(address, port, error, key);
}

void ReliableUdpHost::Broadcast(std::span<const std::uint8_t> data, DeliveryMode mode) { core_->Broadcast(data, mode); }
void ReliableUdpHost::DisconnectAll() { core_->DisconnectAll(); }

void ReliableUdpHost::Poll(IReliableUdpListener& listener) {
  auto core = core_;  // stays alive if a handler destroys this host
  core->Poll(listener);
}

void ReliableUdpHost::Flush() { core_->Flush(); }
void ReliableUdpHost::SleepUntil(std::chrono::steady_clock::time_point due) { core_->SleepUntil(due); }
std::size_t ReliableUdpHost::ConnectionCount() const { return core_->ConnectionCount(); }
std::vector<UdpConnection> ReliableUdpHost::Connections() const { return core_->Connections(); }
void ReliableUdpHost::SetSimulation(const UdpSimulation& simulation) { core_->SetSimulation(simulation); }
UdpStatistics ReliableUdpHost::Statistics() const { return core_->Statistics(); }

}  // namespace cv
