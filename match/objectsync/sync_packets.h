#pragma once
// The object-sync wire: every datagram is one package of SyncPackets::
// Protocol(), that is the unsigned VLQ of the type number, then the packet:
//
//   number  type                   fields after `timestamp` (int32, 4 bytes LE)
//   1       SyncPacket_Handshake   peerId u64 (8 bytes); remoteTimestamp int32
//   2       SyncPacket_Timestamp   remoteTimestamp int32
//   3       SyncPacket_Spawn       templateName string; uid; data bytes (<= 16000)
//   4       SyncPacket_Sync        uid; reliable, bypass (flag bits); filter
//                                  (nullable); index u8; data bytes
//   5       SyncPacket_Destroy     uid
//   6       SyncPacket_DestroyPeer peerId u64 (8 bytes)
//   7       SyncPacket_SetContext  bitmask (VLQ); position (3 floats)
//   8       SyncPacket_RPC         peerId (VLQ); reliable, loopback (flag
//                                  bits); filter (nullable); index u8; data
//
// A Timestamp packet stamped 5 with count 7 is 02, 05 00 00 00, 07 00 00 00.
// Type 0 is no packet (ignored); 9 and above fail to read. `data` is the
// behaviour's or the call's own serialization, made by a writer of its own.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "match/objectsync/sync_filter.h"
#include "match/objectsync/uid.h"
#include "match/schema/scheme_protocol.h"
#include "platform/math/vector3.h"

namespace cv {

class SyncPacket : public Scheme::ISerializable {
 public:
  void OnSerialize(Scheme& scheme) final {
    scheme.Set(timestamp);
    Serialize_F(scheme);
  }
  virtual void Serialize_F(Scheme& scheme) = 0;

  // The tick stamp: the sender's estimate of the receiver's tick count.
  std::int32_t timestamp = 0;
};

namespace sync_wire {
// A nullable nested filter: a presence bit, then the filter.
void SetFilter(Scheme& scheme, std::optional<SyncFilter>& filter);
}  // namespace sync_wire

class SyncPacket_Handshake final : public SyncPacket {
 public:
  void Serialize_F(Scheme& scheme) override {
    scheme.Set(peerId);
    scheme.Set(remoteTimestamp);
  }
  std::uint64_t peerId = 0;
  std::int32_t remoteTimestamp = 0;
};

class SyncPacket_Timestamp final : public SyncPacket {
 public:
  void Serialize_F(Scheme& scheme) override { scheme.Set(remoteTimestamp); }
  std::int32_t remoteTimestamp = 0;
};

class SyncPacket_Spawn final : public SyncPacket {
 public:
  void Serialize_F(Scheme& scheme) override {
    scheme.Set(templateName);
    scheme.Set(uid);
    scheme.Set(data);
  }
  std::string templateName;
  Uid uid;
  std::vector<std::uint8_t> data;
};

class SyncPacket_Sync final : public SyncPacket {
 public:
  void Serialize_F(Scheme& scheme) override {
    scheme.Set(uid);
    scheme.Set(reliable);
    scheme.Set(bypass);
    sync_wire::SetFilter(scheme, filter);
    scheme.Set(index);
    scheme.Set(data);
  }
  Uid uid;
  bool reliable = false;
  bool bypass = false;
  std::optional<SyncFilter> filter;
  std::uint8_t index = 0;
  std::vector<std::uint8_t> data;
};

class SyncPacket_Destroy final : public SyncPacket {
 public:
  void Serialize_F(Scheme& scheme) override { scheme.Set(uid); }
  Uid uid;
};

class SyncPacket_DestroyPeer final : public SyncPacket {
 public:
  void Serialize_F(Scheme& scheme) override { scheme.Set(peerId); }
  std::uint64_t peerId = 0;
};

class SyncPacket_SetContext final : public SyncPacket {
 public:
  void Serialize_F(Scheme& scheme) override {
    scheme.SetCompressed(bitmask);
    scheme.Set(position);
  }
  std::uint64_t bitmask = 0;
  Vector3 position;
};

class SyncPacket_RPC final : public SyncPacket {
 public:
  void Serialize_F(Scheme& scheme) override {
    scheme.SetCompressed(peerId);
    scheme.Set(reliable);
    scheme.Set(loopback);
    sync_wire::SetFilter(scheme, filter);
    scheme.Set(index);
    scheme.Set(data);
  }
  std::uint64_t peerId = 0;
  bool reliable = false;
  bool loopback = false;
  std::optional<SyncFilter> filter;
  std::uint8_t index = 0;
  std::vector<std::uint8_t> data;
};

namespace SyncPackets {
// The eight types in wire order.
SchemeProtocol& Protocol();
std::vector<std::uint8_t> Write(SyncPacket& packet);
// The datagram's packet; null for type 0. Throws SchemeError on a type it
// does not know or content that does not read.
std::unique_ptr<SyncPacket> Read(std::span<const std::uint8_t> datagram);
}  // namespace SyncPackets

}  // namespace cv
