/*
 * Pins the byte layout of the jet and missile payloads. Each test serializes a filled struct
 * through Rpc and compares the size or chosen byte ranges with bytes built by hand. Several then
 * decode the same bytes and compare the fields, so writing and reading are held to one order. The
 * helpers copy numbers straight from memory, so the expected bytes match the wire only where the
 * host stores numbers in the wire's byte order.
 */
#include "combat/sync/sync_args.h"

#include <gtest/gtest.h>

#include "match/net/rpc.h"

namespace cv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Int32(std::int32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
Bytes Float(float v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(SyncArgsTest, AJetSnapshotIsFortyNineBytesAndRoundTrips) {
  JetSyncArgs args;
  args.rotation = Quaternion::Euler(10, 20, 30);
  args.position = {1, 2, 3};
  args.velocity = {4, 5, 6};
  args.targetPosition = {7, 8, 9};
  args.shooting = true;
  const Bytes bytes = Rpc::Serialize(args);
  ASSERT_EQ(bytes.size(), 49u);
  // Position follows the three Euler angles; the flag byte is last.
  EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.begin() + 24), Cat({Float(1), Float(2), Float(3)}));
  EXPECT_EQ(bytes.back(), 1);
  const auto back = Rpc::Deserialize<JetSyncArgs>(bytes);
  // The rotation travels as Euler angles and is rebuilt from them, so it is compared by angle with
  // a tolerance; the vectors must match exactly.
  EXPECT_LT(Quaternion::Angle(back.rotation, args.rotation), 0.01f);
  EXPECT_EQ(back.position, args.position);
  EXPECT_EQ(back.velocity, args.velocity);
  EXPECT_EQ(back.targetPosition, args.targetPosition);
  EXPECT_TRUE(back.shooting);
}

TEST(SyncArgsTest, DamageIsAmountThenSource) {
  const Bytes bytes = Rpc::Serialize(JetDamageArgs{{3, DamageType::Missile}, 30.0f});
  // The amount comes first although the struct declares the source first; the damage type takes
  // two bytes, low byte first.
  EXPECT_EQ(bytes, Cat({Float(30.0f), Int32(3), Bytes{1, 0}}));
  const auto back = Rpc::Deserialize<JetDamageArgs>(bytes);
  EXPECT_EQ(back.amount, 30.0f);
  EXPECT_EQ(back.source, (DamageSource{3, DamageType::Missile}));
}

TEST(SyncArgsTest, MissileLaunchPutsTheRemoteIdBeforeTheShotIndex) {
  JetShootMissileArgs args;
  args.position = {1, 2, 3};
  args.shotIndex = 5;
  args.id = 9;
  args.targetId = -1;
  args.missileId = "missile_default";
  const Bytes bytes = Rpc::Serialize(args);
  // Rotation, position, three ints, one length byte and the 15 characters of the name: 52 bytes.
  ASSERT_EQ(bytes.size(), 12u + 12u + 12u + 1u + 15u);
  // Offset 24 is just past rotation and position. The ids differ (9 and 5), so swapping them would
  // show here.
  EXPECT_EQ(Bytes(bytes.begin() + 24, bytes.begin() + 36), Cat({Int32(9), Int32(5), Int32(-1)}));
  EXPECT_EQ(bytes[36], 15);
  const auto back = Rpc::Deserialize<JetShootMissileArgs>(bytes);
  EXPECT_EQ(back.id, 9);
  EXPECT_EQ(back.shotIndex, 5);
  EXPECT_EQ(back.targetId, -1);
  EXPECT_EQ(back.missileId, "missile_default");
}

TEST(SyncArgsTest, MissileSnapshotIsRotationPositionSpeed) {
  const Bytes bytes = Rpc::Serialize(MissileSyncArgs{Quaternion::identity(), {1, 2, 3}, 250.0f});
  ASSERT_EQ(bytes.size(), 28u);
  EXPECT_EQ(Bytes(bytes.begin() + 24, bytes.end()), Float(250.0f));
}

TEST(SyncArgsTest, TruncatedSnapshotsFailToDecode) {
  Bytes bytes = Rpc::Serialize(JetSyncArgs{});
  // Drops the shooting flag, the last byte, so 48 bytes remain and only the final read runs short.
  bytes.pop_back();
  EXPECT_THROW(Rpc::Deserialize<JetSyncArgs>(bytes), SchemeError);
}

}  // namespace
}  // namespace cv
