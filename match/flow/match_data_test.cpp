/*
 * Checks which roster ids count as human and pins the byte layout of the match event records. The
 * layout matters because fields are read back by position, with no names or tags in the bytes.
 */
#include "match/flow/match_data.h"

#include <gtest/gtest.h>

#include "match/flow/match_events.h"
#include "match/net/rpc.h"

namespace cv {
namespace {

TEST(MatchDataTest, OnlyARealIdMarksAHumanPlayer) {
  EXPECT_FALSE(IsHumanPlayerId(""));
  EXPECT_FALSE(IsHumanPlayerId("00000000-0000-0000-0000-000000000000"));
  EXPECT_TRUE(IsHumanPlayerId("00000000-0000-0000-0000-000000000001"));
  protos::MatchPlayer bot;
  bot.set_name("Bot1");
  EXPECT_FALSE(IsHumanPlayer(bot));
  bot.set_id("a1b2");
  EXPECT_TRUE(IsHumanPlayer(bot));
}

using Bytes = std::vector<std::uint8_t>;

// Integers go out little-endian, so DamageSource takes four bytes of jet index and two of type,
// and a string is preceded by its length. A nested record adds no bytes of its own.
TEST(MatchEventsTest, RecordsAreWrittenFieldByFieldInOrder) {
  EXPECT_EQ(Rpc::Serialize(DamageSource{3, DamageType::MachineGun}), (Bytes{3, 0, 0, 0, 2, 0}));
  EXPECT_EQ(Rpc::Serialize(JetDestroyedArgs{{1, DamageType::Missile}, 4}), (Bytes{1, 0, 0, 0, 1, 0, 4, 0, 0, 0}));
  EXPECT_EQ(Rpc::Serialize(ShipDestroyPartArgs{2, {5, DamageType::MachineGun}}), (Bytes{2, 0, 0, 0, 5, 0, 0, 0, 2, 0}));
  EXPECT_EQ(Rpc::Serialize(GiveLootboxArgs{"lb", "gold"}), (Bytes{2, 'l', 'b', 4, 'g', 'o', 'l', 'd'}));

  const auto back = Rpc::Deserialize<ShipDestroyPartArgs>(Bytes{2, 0, 0, 0, 5, 0, 0, 0, 2, 0});
  EXPECT_EQ(back.partIndex, 2);
  EXPECT_EQ(back.damageSource, (DamageSource{5, DamageType::MachineGun}));
  EXPECT_EQ(Rpc::Deserialize<GiveLootboxArgs>(Bytes{2, 'l', 'b', 4, 'g', 'o', 'l', 'd'}).quality, "gold");
}

}  // namespace
}  // namespace cv
