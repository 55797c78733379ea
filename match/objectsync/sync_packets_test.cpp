/*
 * Pins down the wire format of the packets, the filter and the uid. Packets are written and read
 * back, and compared field by field; a few encodings are also checked byte by byte, since a change
 * that writer and reader share would pass a round trip unnoticed. Malformed datagrams must throw
 * SchemeError, while type 0 yields no packet.
 */
#include "match/objectsync/sync_packets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unordered_set>

namespace cv {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

// The result refers into the packet owned by `p`, so callers keep that pointer in a local for as
// long as they use the reference.
template <typename T>
T& Back(std::unique_ptr<SyncPacket>& p) {
  auto* t = dynamic_cast<T*>(p.get());
  EXPECT_NE(t, nullptr);
  return *t;
}

// The static type is known only on the writing side; the reader picks the class from the type
// number, which the cast checks.
template <typename T>
std::unique_ptr<SyncPacket> RoundTrip(T& packet) {
  auto read = SyncPackets::Read(SyncPackets::Write(packet));
  EXPECT_NE(dynamic_cast<T*>(read.get()), nullptr) << typeid(T).name();
  return read;
}

// Fills every part of a filter, with a negative radius so that a lost sign would show.
SyncFilter FullFilter() { return SyncFilter(0x5, Vector3(1, 2, 3), -7.5f, std::vector<std::uint64_t>{4, 300}, std::vector<std::uint64_t>{9}); }

// An absent peer list equals an empty one here, because empty lists are not written and decoding
// cannot tell the two apart. The radius is compared only when there is a point.
void ExpectSameFilter(const SyncFilter& a, const SyncFilter& b) {
  EXPECT_EQ(a.bitmask, b.bitmask);
  ASSERT_EQ(a.point.has_value(), b.point.has_value());
  if (a.point) {
    EXPECT_EQ(a.point->x, b.point->x);
    EXPECT_EQ(a.point->y, b.point->y);
    EXPECT_EQ(a.point->z, b.point->z);
    EXPECT_EQ(a.radius, b.radius);
  }
  EXPECT_EQ(a.includePeers.value_or(std::vector<std::uint64_t>{}), b.includePeers.value_or(std::vector<std::uint64_t>{}));
  EXPECT_EQ(a.excludePeers.value_or(std::vector<std::uint64_t>{}), b.excludePeers.value_or(std::vector<std::uint64_t>{}));
}

TEST(SyncPacketsTest, EveryTypeRoundTrips) {
  {
    SyncPacket_Handshake p;
    // Eight different bytes in the id reveal a swapped or dropped byte, and the negative stamp a
    // lost sign.
    p.timestamp = -3, p.peerId = 0x0102030405060708ull, p.remoteTimestamp = 77;
    auto r = RoundTrip(p);
    auto& b = Back<SyncPacket_Handshake>(r);
    EXPECT_EQ(b.timestamp, -3);
    EXPECT_EQ(b.peerId, p.peerId);
    EXPECT_EQ(b.remoteTimestamp, 77);
  }
  {
    SyncPacket_Timestamp p;
    p.timestamp = 5, p.remoteTimestamp = 7;
    const Bytes wire = SyncPackets::Write(p);
    EXPECT_THAT(wire, ElementsAre(2, 5, 0, 0, 0, 7, 0, 0, 0));
    auto r = SyncPackets::Read(wire);
    EXPECT_EQ(Back<SyncPacket_Timestamp>(r).remoteTimestamp, 7);
  }
  {
    SyncPacket_Spawn p;
    p.timestamp = 1, p.templateName = "Sync/Ship", p.uid = Uid(3, 300), p.data = {1, 2, 3};
    auto r = RoundTrip(p);
    auto& b = Back<SyncPacket_Spawn>(r);
    EXPECT_EQ(b.templateName, "Sync/Ship");
    EXPECT_EQ(b.uid, Uid(3, 300));
    EXPECT_EQ(b.data, (Bytes{1, 2, 3}));
  }
  for (bool withFilter : {false, true}) {
    SyncPacket_Sync p;
    // The two flags differ so that swapping them would show, and index 200 lies above the signed
    // byte range.
    p.uid = Uid(1, 2), p.reliable = true, p.bypass = false, p.index = 200, p.data = {9};
    if (withFilter) p.filter = FullFilter();
    auto r = RoundTrip(p);
    auto& b = Back<SyncPacket_Sync>(r);
    EXPECT_EQ(b.uid, Uid(1, 2));
    EXPECT_TRUE(b.reliable);
    EXPECT_FALSE(b.bypass);
    EXPECT_EQ(b.index, 200);
    EXPECT_EQ(b.data, Bytes{9});
    ASSERT_EQ(b.filter.has_value(), withFilter);
    if (withFilter) ExpectSameFilter(*b.filter, FullFilter());
  }
  {
    SyncPacket_Destroy p;
    // Serial 2^40 does not fit in 32 bits, so truncation would be caught.
    p.uid = Uid(0, 1ull << 40);
    auto r = RoundTrip(p);
    EXPECT_EQ(Back<SyncPacket_Destroy>(r).uid, Uid(0, 1ull << 40));
  }
  {
    SyncPacket_DestroyPeer p;
    p.peerId = 250;
    auto r = RoundTrip(p);
    EXPECT_EQ(Back<SyncPacket_DestroyPeer>(r).peerId, 250u);
  }
  {
    SyncPacket_SetContext p;
    p.bitmask = SyncFilter::AllBits, p.position = Vector3(-1, 0.5f, 1e6f);
    auto r = RoundTrip(p);
    auto& b = Back<SyncPacket_SetContext>(r);
    EXPECT_EQ(b.bitmask, SyncFilter::AllBits);
    EXPECT_EQ(b.position.x, -1.0f);
    EXPECT_EQ(b.position.z, 1e6f);
  }
  {
    SyncPacket_RPC p;
    p.peerId = 12, p.reliable = false, p.loopback = true, p.filter = SyncFilter::ServerOnly(), p.index = 3, p.data = {4, 5};
    auto r = RoundTrip(p);
    auto& b = Back<SyncPacket_RPC>(r);
    EXPECT_EQ(b.peerId, 12u);
    EXPECT_FALSE(b.reliable);
    EXPECT_TRUE(b.loopback);
    ASSERT_TRUE(b.filter);
    EXPECT_TRUE(b.filter->IsServerOnly());
    EXPECT_EQ(b.index, 3);
    EXPECT_EQ(b.data, (Bytes{4, 5}));
  }
}

// Takes a copy because OnSerialize serves both directions and may change the filter.
Bytes Encode(SyncFilter filter) {
  SchemeWriter w;
  filter.OnSerialize(w);
  return w.ToBinary();
}

// Starts from a default filter, whose peer lists are present but empty; lists missing from the
// bytes stay that way.
SyncFilter Decode(const Bytes& bytes) {
  SchemeReader r(bytes);
  SyncFilter filter;
  filter.OnSerialize(r);
  return filter;
}

TEST(SyncPacketsTest, FilterEncoding) {
  const Bytes allBits = Encode(SyncFilter(SyncFilter::AllBits, std::nullopt, std::nullopt));
  // A mask with all bits set adds nothing after the first byte, whereas masks 0 and 7 below bring
  // the size to two.
  ASSERT_EQ(allBits.size(), 1u);
  EXPECT_EQ(allBits[0] & 0x0F, 0);
  const SyncFilter back = Decode(allBits);
  EXPECT_EQ(back.bitmask, SyncFilter::AllBits);
  EXPECT_FALSE(back.point);
  EXPECT_TRUE(back.includePeers && back.includePeers->empty());  // a new filter's empty arrays
  EXPECT_TRUE(back.excludePeers && back.excludePeers->empty());

  EXPECT_THAT(Encode(SyncFilter()), ElementsAre(0x01, 0x00));
  ExpectSameFilter(Decode(Encode(FullFilter())), FullFilter());
  // Empty lists are not written.
  EXPECT_EQ(Encode(SyncFilter(7, std::vector<std::uint64_t>{}, std::nullopt)).size(), 2u);
}

TEST(SyncPacketsTest, FilterConstructorsAndServerOnly) {
  const SyncFilter around(Vector3(1, 1, 1), 5.0f, std::nullopt, std::nullopt);
  EXPECT_EQ(around.bitmask, SyncFilter::AllBits);
  EXPECT_FALSE(around.includePeers.has_value());
  EXPECT_EQ(SyncFilter().bitmask, 0u);
  EXPECT_TRUE(SyncFilter().includePeers && SyncFilter().includePeers->empty());

  struct Case {
    SyncFilter filter;
    bool serverOnly;
  };
  // A filter is server-only when its mask is 0 and it includes no peer. An empty include list
  // counts as none, and excluded peers make no difference.
  const Case cases[] = {
      {SyncFilter(), true},
      {SyncFilter::ServerOnly(), true},
      {SyncFilter(0, std::vector<std::uint64_t>{}, std::nullopt), true},
      {SyncFilter(0, std::vector<std::uint64_t>{2}, std::nullopt), false},
      {SyncFilter(1, std::nullopt, std::nullopt), false},
      {SyncFilter(0, std::nullopt, std::vector<std::uint64_t>{2}), true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].filter.IsServerOnly(), cases[i].serverOnly) << i;
}

TEST(SyncPacketsTest, TypeZeroIsNoPacketAndUnknownTypesFail) {
  EXPECT_EQ(SyncPackets::Read(Bytes{0}), nullptr);
  // Four bytes follow, enough for a timestamp, so it is the type number 9 that fails.
  EXPECT_THROW(SyncPackets::Read(Bytes{9, 0, 0, 0, 0}), SchemeError);
  EXPECT_THROW(SyncPackets::Read(Bytes{2, 5, 0}), SchemeError);  // cut short
}

TEST(SyncPacketsTest, UidEncodingEqualityAndHash) {
  SchemeWriter w;
  Uid uid(3, 300);
  uid.OnSerialize(w);
  // 300 is 2 * 128 + 44: the low seven bits, 0x2C, go first with the continuation bit set, giving
  // 0xAC, then 0x02. The owner 3 fits in one byte.
  EXPECT_THAT(w.ToBinary(), ElementsAre(0x03, 0xAC, 0x02));

  EXPECT_EQ(Uid(3, 300), Uid(3, 300));
  EXPECT_NE(Uid(3, 300), Uid(300, 3));
  EXPECT_EQ(Uid(), Uid(0, 0));
  // 3 * 397 = 1191, and 1191 ^ 300 = 1419.
  EXPECT_EQ(Uid(3, 300).GetHashCode(), (3 * 397) ^ 300);
  // The high half takes part: ids 2^32 apart hash apart.
  EXPECT_NE(Uid(0, 1).GetHashCode(), Uid(0, (1ull << 32) | 2).GetHashCode());
  EXPECT_EQ(std::hash<Uid>{}(Uid(5, 6)), std::hash<Uid>{}(Uid(5, 6)));
  // The repeated (1, 0) is dropped, which needs the hash and equality to agree.
  std::unordered_set<Uid> set{Uid(1, 0), Uid(1, 1), Uid(1, 0)};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace cv
