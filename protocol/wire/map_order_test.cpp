// Map entries in the order the backend wrote them, read from the raw bytes.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "clan_war_info.pb.h"
#include "league.pb.h"
#include "rewards.pb.h"
#include "protocol/testing/wire_bytes.h"
#include "protocol/wire/map_order.h"
#include "protocol/wire/message_io.h"

namespace cv {
namespace {

using wire_bytes::Bytes;
using wire_bytes::IntEntry;
using wire_bytes::Record;
using Keys = std::vector<std::string>;
using Entries = std::vector<std::pair<std::string, int>>;

// Names chosen so that neither key order nor hashing is likely to match wire order.
std::string Consumables() {
  // The leading 08 05 is a varint record of field 1, so the walk has to step over a field that is
  // not the map before it meets the first entry.
  return "\x08\x05" + IntEntry(3, "missile_fast", 1) + IntEntry(3, "flare", 2) + IntEntry(3, "heal_small", 3) +
         IntEntry(3, "attack_double_damage", 4);
}

TEST(MapWireOrder, RewardsConsumablesComeInWireOrder) {
  const std::string bytes = Consumables();
  protos::Rewards rewards;
  ASSERT_TRUE(TryParse(rewards, bytes));
  auto keys = MapKeysInWireOrder(bytes, {3});
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, (Keys{"missile_fast", "flare", "heal_small", "attack_double_damage"}));
  // The same bytes are read twice: the raw walk supplies the order, and the decoded map supplies
  // the values. Both must come from one message, or keys would be skipped or moved to the end.
  EXPECT_EQ(InWireOrder(rewards.consumables(), *keys),
            (Entries{{"missile_fast", 1}, {"flare", 2}, {"heal_small", 3}, {"attack_double_damage", 4}}));
}

TEST(MapWireOrder, RepeatedKeyKeepsItsFirstPlaceAndTakesTheLastValue) {
  const std::string bytes = IntEntry(3, "b", 1) + IntEntry(3, "a", 2) + IntEntry(3, "b", 9);
  protos::Rewards rewards;
  ASSERT_TRUE(TryParse(rewards, bytes));
  auto keys = MapKeysInWireOrder(bytes, {3});
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, (Keys{"b", "a"}));
  // The key "b" holds its place from the first entry and its value 9 from the third, because the
  // list drops the repeat while the decoded map has overwritten 1.
  EXPECT_EQ(InWireOrder(rewards.consumables(), *keys), (Entries{{"b", 9}, {"a", 2}}));
}

TEST(MapWireOrder, EntriesWithoutKeyUnknownInnerFieldsAndMismatchedRecords) {
  // An entry without key, an entry with an unknown field 3, and a varint
  // record of number 3, which is no map entry.
  const std::string bytes = Record(3, "\x10\x04") + Record(3, Record(1, "z") + "\x18\x01" + "\x10\x02") + "\x18\x07";
  protos::Rewards rewards;
  ASSERT_TRUE(TryParse(rewards, bytes));
  auto keys = MapKeysInWireOrder(bytes, {3});
  ASSERT_TRUE(keys);
  // The first entry is just 10 04, so its key is empty and its value 4. In the second, the walk
  // passes over 18 01 and still finds "z". The final 18 07 has number 3 but wire type 0, so it
  // adds no key and is no error.
  EXPECT_EQ(*keys, (Keys{"", "z"}));
  EXPECT_EQ(InWireOrder(rewards.consumables(), *keys), (Entries{{"", 4}, {"z", 2}}));
}

TEST(MapWireOrder, MapInsideSubMessagesFollowsThePathAndMergedRecords) {
  // LeaguePromotionRewards.rewards (1) split over two records, then its map (3).
  const std::string bytes = Record(1, IntEntry(3, "y", 1)) + Record(2, Record(1, "L")) + Record(1, IntEntry(3, "x", 2));
  protos::LeaguePromotionRewards promotion;
  ASSERT_TRUE(TryParse(promotion, bytes));
  // The first step of the path gathers both records of field 1 and passes over field 2 between
  // them; the second step looks for field 3 in each in turn, so "y" comes before "x".
  auto keys = MapKeysInWireOrder(bytes, {1, 3});
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, (Keys{"y", "x"}));
  EXPECT_EQ(InWireOrder(promotion.rewards().consumables(), *keys), (Entries{{"y", 1}, {"x", 2}}));
}

TEST(MapWireOrder, ElementsOfARepeatedFieldAreReadOneByOne) {
  const std::string chest1 = Record(1, "Gold") + Record(2, IntEntry(3, "q", 1) + IntEntry(3, "p", 1));
  const std::string chest2 = Record(1, "Silver") + Record(2, IntEntry(3, "n", 5) + IntEntry(3, "o", 6));
  const std::string bytes = Record(1, chest1) + Record(1, chest2);
  protos::ClanWarRewards rewards;
  ASSERT_TRUE(TryParse(rewards, bytes));
  // The views returned point into bytes, so that string has to outlive them.
  auto chests = WireRecords(bytes, 1);
  ASSERT_TRUE(chests);
  ASSERT_EQ(chests->size(), 2u);
  // The path starts inside the element: field 2 is its rewards, field 3 the map. Walking {1, 2, 3}
  // from the whole message would instead merge the keys of both chests into one list.
  auto first = MapKeysInWireOrder((*chests)[0], {2, 3});
  auto second = MapKeysInWireOrder((*chests)[1], {2, 3});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(InWireOrder(rewards.lootboxes(0).rewards().consumables(), *first), (Entries{{"q", 1}, {"p", 1}}));
  EXPECT_EQ(InWireOrder(rewards.lootboxes(1).rewards().consumables(), *second), (Entries{{"n", 5}, {"o", 6}}));
}

TEST(MapWireOrder, MalformedBytesYieldNothing) {
  const std::string good = Consumables();
  // Dropping the last byte makes the final entry's length run past the end. Three bytes leave 08
  // 05 1A, a tag without a length, and one byte leaves a tag without its value. A cut at two would
  // not fail, since 08 05 is a whole record.
  for (std::size_t cut : {good.size() - 1, std::size_t{3}, std::size_t{1}}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(MapKeysInWireOrder(good.substr(0, cut), {3}));
  }
  EXPECT_FALSE(MapKeysInWireOrder(Bytes("1A 03 0A 05 61"), {3}));  // key runs past its entry
  EXPECT_FALSE(MapKeysInWireOrder(Bytes("1B 0C"), {3}));           // group wire type
  // An empty path names no map, so the result is nullopt even though the bytes are well formed.
  EXPECT_FALSE(MapKeysInWireOrder(good, {}));
  EXPECT_FALSE(WireRecords(Bytes("0A 05 61"), 1));
  auto none = MapKeysInWireOrder("", {3});
  // An empty message is valid and has no entries, so the result holds an empty list; callers can
  // tell this from the nullopt given for malformed bytes.
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(MapWireOrder, EntriesMissingFromTheKeyListFollowByKey) {
  protos::Rewards rewards;
  (*rewards.mutable_consumables())["c"] = 3;
  (*rewards.mutable_consumables())["a"] = 1;
  (*rewards.mutable_consumables())["b"] = 2;
  const Keys keys{"b", "gone"};
  // "b" leads because the list names it, "gone" is dropped because the map lacks it, and "a" and
  // "c" follow sorted, which keeps the result independent of the map's own iteration order.
  EXPECT_EQ(InWireOrder(rewards.consumables(), keys), (Entries{{"b", 2}, {"a", 1}, {"c", 3}}));
}

}  // namespace
}  // namespace cv
