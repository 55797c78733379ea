#pragma once
// The two roles of object sync.
//
// Stamps: each side counts its own ticks (one per physics step). A
// connection's Timestamp is this side's running estimate of the other end's
// count, raised every tick and overwritten by the other end's reports (the
// server every TicksPerSecond/15 ticks, the client every TicksPerSecond/5). An
// outgoing packet carries that estimate (the server's lowered by an added
// delay in whole ticks); the receiver's delay for it is
//   ping + (own tick count - stamp) x MillisPerTick   (ms).
//
// The server relays what a client sends to the other clients that pass the
// packet's filter (PassFilter); the filter itself is not sent on.
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>

#include "match/objectsync/sync_connection.h"
#include "match/objectsync/sync_manager.h"

namespace cv {

class SyncServer final : public BaseServer, public ISyncRole {
 public:
  SyncServer(int port, std::string password) : BaseServer(port, std::move(password)) {}

  void Tick() override;
  void Transmit(SyncPacket& packet, bool reliable, const Connection* skipConnection, int addDelayMs) override;
  void Disconnect() override;
  void DisconnectPeer(std::uint64_t peerId) override;
  void SetPeerContext(std::uint64_t peerId, std::uint64_t bitmask, const Vector3& position) override;
  int GetPing() override { return 0; }
  float GetLoss() override { return BaseServer::GetLoss(); }
  std::uint32_t GetLoad() override { return BaseServer::GetLoad(); }

  void OnConnected(Connection& connection) override;
  void OnDisconnected(Connection& connection) override;
  void OnReceivePacket(Connection& connection, std::span<const std::uint8_t> bytes) override;

  static bool PassFilter(const Connection& connection, const std::optional<SyncFilter>& filter);

  std::int32_t TickCount() const { return _timestamp; }
  Connection* FindPeer(std::uint64_t peerId) const;

 private:
  void Receive(Connection& connection, std::uint64_t sender, SyncPacket& packet);

  std::int32_t _timestamp = 0;
  std::map<std::uint64_t, Connection*> _connections;
  std::uint64_t _nextPeerId = 1;
};

class SyncClient final : public BaseClient, public ISyncRole {
 public:
  SyncClient(std::string address, int port, std::string password)
      : BaseClient(std::move(address), port, std::move(password)) {}

  void Tick() override;
  void Transmit(SyncPacket& packet, bool reliable, const Connection* skipConnection, int addDelayMs) override;
  void Disconnect() override;
  void DisconnectPeer(std::uint64_t) override {}
  void SetPeerContext(std::uint64_t peerId, std::uint64_t bitmask, const Vector3& position) override;
  int GetPing() override { return BaseClient::GetPing(); }
  float GetLoss() override { return BaseClient::GetLoss(); }
  std::uint32_t GetLoad() override { return BaseClient::GetLoad(); }

  void OnConnected() override {}  // the handshake follows
  void OnDisconnected() override;
  void OnReceivePacket(std::span<const std::uint8_t> bytes) override;

  std::int32_t TickCount() const { return _timestamp; }

 private:
  std::int32_t _timestamp = 0;
  std::uint64_t _contextBitmask = 0;
  Vector3 _contextPosition;
  // Ticks since the last connection request; a new one waits a second.
  int ticksSinceRequest_ = -1;
};

// Counts a bad datagram on the connection, logging at most one line a
// second with the peer id; true when the connection sent too many and was
// disconnected.
bool CountBadDatagram(Connection& connection, std::int32_t tick, std::string_view source, std::uint64_t peerId,
                      std::string_view error);

}  // namespace cv
