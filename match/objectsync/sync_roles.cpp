/*
 * Runs both ends of object sync on top of the base connection classes. On either side a tick calls
 * Process, advances the tick counts and sends the periodic reports, while received bytes are
 * decoded by SyncPackets::Read and handled by the packet's dynamic type. The server checks who
 * sent a packet, applies it to its own objects and relays it through Transmit, which filters and
 * stamps it for each connection. The client sends to its one connection and applies what comes
 * back. An exception raised while a packet is handled is charged to its connection by
 * CountBadDatagram.
 */
#include "match/objectsync/sync_roles.h"

#include <algorithm>
#include <exception>

#include "match/objectsync/sync_object.h"
#include "match/objectsync/sync_rpc.h"
#include "platform/core/console.h"

namespace cv {

namespace {

// Tick interval for something done `divisor` times a second, by integer division: at 50 ticks a
// second Every(15) is 3, Every(5) is 10 and Every(2) is 25. The floor of 1 keeps the callers'
// modulo from dividing by zero when the tick rate is below the divisor.
int Every(int divisor) { return std::max(1, SyncManager::TicksPerSecond() / divisor); }

// With a ping of 40 ms, an own count of 103, a stamp of 100 and 20 ms per tick this gives 40 + 3 x
// 20 = 100 ms. A stamp ahead of the own count lowers the result below the ping.
float DelayMs(int pingMs, std::int32_t ownTicks, std::int32_t stamp) {
  return static_cast<float>(pingMs) + static_cast<float>(ownTicks - stamp) * static_cast<float>(SyncManager::MillisPerTick());
}

}  // namespace

bool CountBadDatagram(Connection& c, std::int32_t tick, std::string_view source, std::uint64_t peerId,
                      std::string_view error) {
  if (c.badDisconnected) return true;
  // A window opens at the first bad datagram after the last one ran out. The second test covers a
  // tick count that went back to 0 on a disconnect; without it the old window would stay open
  // until the count caught up.
  if (tick - c.badWindowStart >= SyncManager::TicksPerSecond() || tick < c.badWindowStart) {
    c.badWindowStart = tick;
    c.badInWindow = 0;
    c.badLoggedInWindow = false;
  }
  ++c.badInWindow;
  // Not cleared with the window, so drops after the logged line are carried over. Five in one
  // second log "Dropped 1" at the first, and the next window's line then says 5: the four left
  // over and the new one.
  ++c.badUnlogged;
  if (!c.badLoggedInWindow) {
    Console::LogError("[" + std::string(source) + "] Dropped " + std::to_string(c.badUnlogged) +
                      " bad datagram(s) from peer " + std::to_string(peerId) + ": " + std::string(error));
    c.badUnlogged = 0;
    c.badLoggedInWindow = true;
  }
  // The limit itself is still allowed; the datagram after it disconnects.
  if (c.badInWindow > SyncManager::Settings.badDatagramsPerSecond) {
    Console::LogError("[" + std::string(source) + "] Disconnecting peer " + std::to_string(peerId) +
                      ": too many bad datagrams");
    // Set before Disconnect so that OnReceivePacket ignores whatever the connection still
    // delivers.
    c.badDisconnected = true;
    c.Disconnect();
    return true;
  }
  return false;
}

// ---- server ----

Connection* SyncServer::FindPeer(std::uint64_t peerId) const {
  auto it = _connections.find(peerId);
  return it == _connections.end() ? nullptr : it->second;
}

void SyncServer::Tick() {
  Process();
  ++_timestamp;
  // The other ends count at the same pace, so their estimates rise along with the own count
  // between reports.
  for (auto& [id, c] : _connections) ++c->Timestamp;
  if (_timestamp % Every(15) == 0) {
    SyncPacket_Timestamp packet;
    packet.remoteTimestamp = _timestamp;
    // Sent unreliably: a lost report is made good by the next one.
    Transmit(packet, false, nullptr, 0);
  }
}

// The order of the tests is the rule: exclusion beats inclusion, and inclusion beats both the
// bitmask and the point.
bool SyncServer::PassFilter(const Connection& c, const std::optional<SyncFilter>& filter) {
  if (!filter) return true;
  const std::uint64_t peer = c.PeerId.value_or(0);
  const auto listed = [peer](const SyncFilter::PeerList& list) {
    return list && std::find(list->begin(), list->end(), peer) != list->end();
  };
  if (listed(filter->excludePeers)) return false;
  if (listed(filter->includePeers)) return true;
  // An unset bitmask counts as 0 and fails here, as does a filter bitmask of 0.
  if ((c.Bitmask.value_or(0) & filter->bitmask) == 0) return false;
  if (!filter->point) return true;
  // The sign of the radius picks the side. Radius 10 keeps peers up to and including distance 10,
  // and also those whose position is unknown; radius -10 keeps only known positions strictly
  // farther than 10.
  if (filter->radius >= 0.0f)
    return !c.Position || Vector3::Distance(*c.Position, *filter->point) <= filter->radius;
  return c.Position && Vector3::Distance(*c.Position, *filter->point) > -filter->radius;
}

void SyncServer::Transmit(SyncPacket& packet, bool reliable, const Connection* skipConnection, int addDelayMs) {
  std::optional<SyncFilter> filter;
  std::optional<SyncFilter>* slot = nullptr;
  if (auto* sync = dynamic_cast<SyncPacket_Sync*>(&packet)) slot = &sync->filter;
  else if (auto* rpc = dynamic_cast<SyncPacket_RPC*>(&packet)) slot = &rpc->filter;
  // Taken out of the packet while it is written, so receivers don't get it, and put back at the
  // end for the caller.
  if (slot) filter = std::exchange(*slot, std::nullopt);
  // Whole ticks only: 50 ms at 20 ms per tick lowers the stamp by 2, and the other 10 ms are
  // dropped.
  const std::int32_t lag = addDelayMs / std::max(1, SyncManager::MillisPerTick());
  for (auto& [id, c] : _connections) {
    if (c == skipConnection || !PassFilter(*c, filter)) continue;
    // Each connection has its own estimate, so the packet is stamped and written again for each
    // one.
    packet.timestamp = c->Timestamp - lag;
    c->Send(SyncPackets::Write(packet), reliable);
  }
  if (slot) *slot = std::move(filter);
}

void SyncServer::OnConnected(Connection& c) {
  try {
    const std::uint64_t peerId = _nextPeerId++;
    c.PeerId = peerId;
    c.Bitmask = SyncFilter::AllBits;
    SyncPacket_Handshake handshake;
    handshake.peerId = peerId;
    handshake.remoteTimestamp = _timestamp;
    // The handshake goes out before the spawns and before the peer enters the map, so a Transmit
    // to everyone can't reach the peer ahead of its id.
    c.Send(SyncPackets::Write(handshake), true);
    _connections[peerId] = &c;
    for (SyncObject* obj : SyncObjectManager::EnumerateSyncObjects()) {
      if (auto spawn = obj->GetCreateObjectPacket(0)) {
        spawn->timestamp = _timestamp;
        c.Send(SyncPackets::Write(*spawn), true);
      }
    }
    if (SyncManager::ServerOnClientEnter) SyncManager::ServerOnClientEnter(peerId);
  } catch (const std::exception& e) {
    Console::LogError(std::string("[SyncServer] A new connection failed: ") + e.what());
  }
}

void SyncServer::OnDisconnected(Connection& c) {
  try {
    // Peers let go by Disconnect have no id any more: their number may be a
    // new peer's already.
    if (!c.PeerId) return;
    const std::uint64_t peerId = *c.PeerId;
    // Erased first, so that the Transmit below goes only to the remaining peers.
    _connections.erase(peerId);
    SyncPacket_DestroyPeer packet;
    packet.peerId = peerId;
    SyncObjectManager::Process(packet);
    Transmit(packet, true, nullptr, 0);
    SyncManager::ForgetPeer(peerId);
    if (SyncManager::ServerOnClientLeave) SyncManager::ServerOnClientLeave(peerId);
  } catch (const std::exception& e) {
    Console::LogError(std::string("[SyncServer] A lost connection failed: ") + e.what());
  }
  // Outside the try, so the attributes are cleared even when a hook or a send throws.
  c.ClearAttributes();
}

void SyncServer::OnReceivePacket(Connection& c, std::span<const std::uint8_t> bytes) {
  if (!c.PeerId || c.badDisconnected) return;
  const std::uint64_t sender = *c.PeerId;
  try {
    std::unique_ptr<SyncPacket> packet = SyncPackets::Read(bytes);
    // A null packet is passed over without being counted; a throw from Read or Receive counts as a
    // bad datagram.
    if (packet) Receive(c, sender, *packet);
  } catch (const std::exception& e) {
    CountBadDatagram(c, _timestamp, "SyncServer", sender, e.what());
  }
}

void SyncServer::Receive(Connection& c, std::uint64_t sender, SyncPacket& packet) {
  const float delayMs = DelayMs(c.PingMs(), _timestamp, packet.timestamp);
  const float delay = delayMs / 1000.0f;
  const int addDelayMs = static_cast<int>(delayMs);
  if (auto* spawn = dynamic_cast<SyncPacket_Spawn*>(&packet)) {
    // The owner is part of the uid, so a peer can only create objects under its own id.
    if (spawn->uid.OwnerPeerId() != sender) return;
    const bool accept = SyncManager::ServerShouldAcceptObjectCreation
                            ? SyncManager::ServerShouldAcceptObjectCreation(spawn->templateName, spawn->uid, sender)
                            : SyncManager::DefaultServerShouldAcceptObjectCreation(spawn->templateName, spawn->uid, sender);
    if (!accept) return;
    SyncObject* obj = SyncObjectManager::Process(*spawn, sender);
    if (obj == nullptr) return;
    // The relay is built from the object as it now stands here, not from the received packet.
    if (auto relay = obj->GetCreateObjectPacket(0)) Transmit(*relay, true, &c, addDelayMs);
    obj->OnAfterReceiveSync(delay);
  } else if (auto* sync = dynamic_cast<SyncPacket_Sync*>(&packet)) {
    SyncBehaviour* behaviour = SyncObjectManager::Process(*sync, sender);
    if (behaviour == nullptr) return;
    // OnReceivedSync may destroy the behaviour; the Ref then turns false and the later steps are
    // left out.
    Ref<SyncBehaviour> alive(behaviour);
    // Without bypass the state is applied first and relayed with no added delay. With bypass it is
    // relayed first, carrying the sender's delay on to the receivers, and applied here last.
    if (!sync->bypass) behaviour->OnReceivedSync(delay);
    if (alive && (!sync->filter || !sync->filter->IsServerOnly())) {
      std::uint8_t options = SyncBehaviour::IgnoreOwnership;
      if (!sync->reliable) options |= SyncBehaviour::Unreliable;
      if (SyncObject* obj = behaviour->GetSyncObject())
        obj->Sync(*behaviour, options, sync->filter, &c, sync->bypass ? addDelayMs : 0);
    }
    if (alive && sync->bypass) behaviour->OnReceivedSync(delay);
  } else if (auto* destroy = dynamic_cast<SyncPacket_Destroy*>(&packet)) {
    SyncObject* obj = SyncObjectManager::GetSyncObject(destroy->uid);
    if (obj == nullptr || obj->OwnerPeerId() != sender) return;
    Transmit(*destroy, true, &c, 0);
    SyncObjectManager::Process(*destroy);
  } else if (auto* stamp = dynamic_cast<SyncPacket_Timestamp*>(&packet)) {
    c.Timestamp = stamp->remoteTimestamp;
  } else if (auto* context = dynamic_cast<SyncPacket_SetContext*>(&packet)) {
    // A hook replaces the default, so it has to call SetPeerContext itself if the context is to be
    // stored.
    if (SyncManager::ServerOnReceiveContextChange)
      SyncManager::ServerOnReceiveContextChange(sender, context->bitmask, context->position);
    else
      SyncManager::SetPeerContext(sender, context->bitmask, context->position);
  } else if (auto* rpc = dynamic_cast<SyncPacket_RPC*>(&packet)) {
    std::unique_ptr<SyncRPC> call = SyncManager::CreateRPC(rpc->index);
    if (!call) throw std::out_of_range("[SyncServer] No call type at index " + std::to_string(rpc->index));
    if (!call->ShouldServerAcceptClientRequests()) return;
    // Overwrites whatever id the client wrote, so the relayed call names its real sender.
    rpc->peerId = sender;
    SchemeReader reader(rpc->data);
    call->OnSerialize(reader, sender, rpc->filter);
    if (!call->IsValid()) return;
    if (call->ShouldServerExecute()) call->OnExecute(delay);
    // Validity is asked again because OnExecute may have changed it.
    if (call->IsValid() && call->ShouldClientExecute() && (!rpc->filter || !rpc->filter->IsServerOnly()))
      Transmit(*rpc, rpc->reliable, rpc->loopback ? nullptr : &c, addDelayMs);
  }
  // A Handshake or DestroyPeer from a client means nothing to the server.
}

void SyncServer::Disconnect() {
  for (auto& [id, c] : _connections) {
    c->Disconnect();
    // Clearing the id makes the later OnDisconnected for this connection return early.
    c->ClearAttributes();
  }
  _connections.clear();
  _timestamp = 0;
  _nextPeerId = 1;
  SyncManager::Reset();
  // Reset is followed by a handshake with id 0, handled locally, which puts this process back in
  // place as the server.
  SyncPacket_Handshake self;
  self.peerId = 0;
  SyncManager::Process(self);
}

void SyncServer::DisconnectPeer(std::uint64_t peerId) {
  // The map entry stays until OnDisconnected removes it and tells the others.
  if (Connection* c = FindPeer(peerId)) c->Disconnect();
}

void SyncServer::SetPeerContext(std::uint64_t peerId, std::uint64_t bitmask, const Vector3& position) {
  if (Connection* c = FindPeer(peerId)) {
    c->Bitmask = bitmask;
    c->Position = position;
  }
}

// ---- client ----

void SyncClient::Tick() {
  if (GetConnection() == nullptr && !HasPendingRequest() &&
      (ticksSinceRequest_ < 0 || ticksSinceRequest_ >= SyncManager::TicksPerSecond())) {
    ticksSinceRequest_ = 0;
    Connect();
  }
  // Stops at one second's worth of ticks. At 50 the request tick leaves it at 1, it reaches 50 on
  // the 49th tick after, and the next tick may ask again. It also runs while connected, so a
  // connection lost later is retried without a wait.
  if (ticksSinceRequest_ >= 0 && ticksSinceRequest_ < SyncManager::TicksPerSecond()) ++ticksSinceRequest_;
  Process();
  Connection* c = GetConnection();
  if (c == nullptr) return;
  ++_timestamp;
  ++c->Timestamp;
  if (_timestamp % Every(5) == 0) {
    SyncPacket_Timestamp packet;
    packet.remoteTimestamp = _timestamp;
    Transmit(packet, false, nullptr, 0);
  }
  if (_timestamp % Every(2) == 0) {
    SyncPacket_SetContext packet;
    packet.bitmask = _contextBitmask;
    packet.position = _contextPosition;
    Transmit(packet, false, nullptr, 0);
  }
}

// With a single destination there is nothing to skip or delay. A filter stays in the packet, since
// the server is the one to apply it.
void SyncClient::Transmit(SyncPacket& packet, bool reliable, const Connection*, int) {
  Connection* c = GetConnection();
  if (c == nullptr) return;
  packet.timestamp = c->Timestamp;
  c->Send(SyncPackets::Write(packet), reliable);
}

void SyncClient::OnDisconnected() {
  _timestamp = 0;
  SyncManager::Reset();
}

void SyncClient::Disconnect() {
  BaseClient::Disconnect();
  if (SyncManager::ClientOnLeave) SyncManager::ClientOnLeave();
}

void SyncClient::SetPeerContext(std::uint64_t peerId, std::uint64_t bitmask, const Vector3& position) {
  // Only the own context is kept; Tick reports it to the server.
  if (peerId != SyncManager::LocalPeerId) return;
  _contextBitmask = bitmask;
  _contextPosition = position;
}

void SyncClient::OnReceivePacket(std::span<const std::uint8_t> bytes) {
  Connection* c = GetConnection();
  if (c == nullptr || c->badDisconnected) return;
  try {
    std::unique_ptr<SyncPacket> packet = SyncPackets::Read(bytes);
    if (!packet) return;
    const float delay = DelayMs(Ping(), _timestamp, packet->timestamp) / 1000.0f;
    if (auto* spawn = dynamic_cast<SyncPacket_Spawn*>(packet.get())) {
      if (SyncObject* obj = SyncObjectManager::Process(*spawn, 0)) obj->OnAfterReceiveSync(delay);
    } else if (auto* sync = dynamic_cast<SyncPacket_Sync*>(packet.get())) {
      if (SyncBehaviour* behaviour = SyncObjectManager::Process(*sync, 0)) behaviour->OnReceivedSync(delay);
    } else if (auto* destroy = dynamic_cast<SyncPacket_Destroy*>(packet.get())) {
      SyncObjectManager::Process(*destroy);
    } else if (auto* stamp = dynamic_cast<SyncPacket_Timestamp*>(packet.get())) {
      c->Timestamp = stamp->remoteTimestamp;
    } else if (auto* handshake = dynamic_cast<SyncPacket_Handshake*>(packet.get())) {
      // Handled before the hook, so the local peer id is in place when ClientOnEnter runs.
      SyncManager::Process(*handshake);
      c->Timestamp = handshake->remoteTimestamp;
      if (SyncManager::ClientOnEnter) SyncManager::ClientOnEnter(handshake->peerId);
    } else if (auto* peer = dynamic_cast<SyncPacket_DestroyPeer*>(packet.get())) {
      SyncObjectManager::Process(*peer);
    } else if (auto* rpc = dynamic_cast<SyncPacket_RPC*>(packet.get())) {
      std::unique_ptr<SyncRPC> call = SyncManager::CreateRPC(rpc->index);
      if (!call) throw std::out_of_range("[SyncClient] No call type at index " + std::to_string(rpc->index));
      SchemeReader reader(rpc->data);
      // The caller's id is read from the packet, where the server has put the sender's.
      call->OnSerialize(reader, rpc->peerId, rpc->filter);
      if (call->IsValid()) call->OnExecute(delay);
    }
  } catch (const std::exception& e) {
    CountBadDatagram(*c, _timestamp, "SyncClient", 0, e.what());
  }
}

}  // namespace cv
