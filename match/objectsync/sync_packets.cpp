/*
 * Turns packets into datagrams and back through one shared protocol table, and carries the
 * optional filter nested in state and call packets.
 */
#include "match/objectsync/sync_packets.h"

namespace cv {

void sync_wire::SetFilter(Scheme& scheme, std::optional<SyncFilter>& filter) {
  bool present = filter.has_value();
  scheme.Set(present);
  if (!present) {
    // When reading, this clears a filter left from before.
    filter.reset();
    return;
  }
  // Reading needs a filter to fill; writing uses the sender's.
  if (scheme.IsReading()) filter.emplace();
  scheme.SetInto(*filter);
}

SchemeProtocol& SyncPackets::Protocol() {
  static SchemeProtocol protocol = [] {
    SchemeProtocol p;
    // Registration order gives the wire numbers, 1 to 8. Append new types, or later numbers shift.
    p._<SyncPacket_Handshake>()
        ._<SyncPacket_Timestamp>()
        ._<SyncPacket_Spawn>()
        ._<SyncPacket_Sync>()
        ._<SyncPacket_Destroy>()
        ._<SyncPacket_DestroyPeer>()
        ._<SyncPacket_SetContext>()
        ._<SyncPacket_RPC>();
    return p;
  }();
  return protocol;
}

std::vector<std::uint8_t> SyncPackets::Write(SyncPacket& packet) { return Protocol().Serialize(&packet); }

std::unique_ptr<SyncPacket> SyncPackets::Read(std::span<const std::uint8_t> datagram) {
  std::unique_ptr<Scheme::ISerializable> package = Protocol().Deserialize(datagram);
  // Every registered type is a SyncPacket.
  return std::unique_ptr<SyncPacket>(static_cast<SyncPacket*>(package.release()));
}

}  // namespace cv
