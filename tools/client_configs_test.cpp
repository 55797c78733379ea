/*
 * Checks that the client's configuration catalogues are wired into one collection and can be
 * filled from JSON. The first test compares the collection's list with the places walked by hand,
 * the second loads a small document in one call, and the third feeds the project's data set
 * section by section to the catalogue with the matching key. Each test builds its own
 * ClientConfigs, so no loaded values pass between them. Places is the shared reference for order
 * and keys in the first two tests.
 */
#include "tools/client_configs.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/atomic_file.h"

namespace cv {
namespace {

// The 38 places in declaration order, by the key each is read under.
std::vector<std::pair<std::string, IRemoteConfigurable*>> Places(const RemoteConfigCollection& c) {
  // The row order matters, because the first test compares it with the collection's own list. A
  // place that was never set yields null here, and the callers check for that. A new catalogue
  // needs a row at its declared position, under the exact key its Key() returns.
  return {{"BasicControls", c.basicControlsData.Configurable()},
          {"AdvancedControls", c.advancedControlsData.Configurable()},
          {"Gyro", c.gyroData.Configurable()},
          {"PlayerMovementData", c.playerMovementData.Configurable()},
          {"PlayerCamera", c.playerCameraData.Configurable()},
          {"PlayerHealth", c.playerHealthData.Configurable()},
          {"PlayerWeapons", c.playerWeaponData.Configurable()},
          {"PlayerFlare", c.playerFlareData.Configurable()},
          {"Enhancements", c.enhancementData.Configurable()},
          {"BotBehaviour", c.botBehaviourData.Configurable()},
          {"BotHealth", c.botHealthData.Configurable()},
          {"BotWeapons", c.botWeaponData.Configurable()},
          {"BotPowerCalculationData", c.botPowerCalculationData.Configurable()},
          {"Convoys", c.convoyData.Configurable()},
          {"ConvoyHealth", c.convoyHealthData.Configurable()},
          {"Networking", c.networkingData.Configurable()},
          {"Radar", c.radarData.Configurable()},
          {"DeathLog", c.deathLogData.Configurable()},
          {"Explosion", c.explosionEffectData.Configurable()},
          {"Constants", c.constantsData.Configurable()},
          {"Aircrafts", c.aircraftData.Configurable()},
          {"Ranks", c.rankData.Configurable()},
          {"Scores", c.scoreData.Configurable()},
          {"Purchasables", c.purchasableData.Configurable()},
          {"Rating", c.ratingData.Configurable()},
          {"Energy", c.energyData.Configurable()},
          {"SkipDeliveryCosts", c.skipDeliveryCostsData.Configurable()},
          {"Leaderboard", c.leaderboardData.Configurable()},
          {"Missiles", c.missileData.Configurable()},
          {"Lootbox", c.lootboxData.Configurable()},
          {"Quests", c.questData.Configurable()},
          {"QuestChest", c.questChestData.Configurable()},
          {"Leagues", c.leaguesData.Configurable()},
          {"Decals", c.decalData.Configurable()},
          {"PaintJobs", c.paintJobData.Configurable()},
          {"Clans", c.clanData.Configurable()},
          {"ClanWars", c.clanWarsData.Configurable()},
          {"JetStoreOrderData", c.jetStoreOrderData.Configurable()}};
}

// Joins three checks in one walk: no place is empty, each catalogue answers to the key of its row,
// and the collection's list has the same pointers in the same order.
TEST(ClientConfigsTest, TheCollectionListsItsCataloguesInDeclarationOrderEachUnderItsOwnKey) {
  ClientConfigs configs;
  const RemoteConfigCollection& collection = configs.collection;
  std::vector<IRemoteConfigurable*> expected;
  std::vector<std::string> empty;
  for (const auto& [name, configurable] : Places(collection)) {
    if (!configurable) {
      // Empty places are gathered by name instead of being dereferenced, so the walk goes on and
      // the other rows are still checked.
      empty.push_back(name);
      continue;
    }
    expected.push_back(configurable);
    EXPECT_EQ(configurable->Key(), name);
    EXPECT_TRUE(configurable->ConfigOverrideEnabled()) << name;
  }
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(empty.empty()) << empty.front();
  EXPECT_EQ(collection.RemoteConfigurables(), expected);
  // These compare addresses, not contents: the getters must hand out the very objects that
  // ClientConfigs owns, whether they sit beside the collection, in the metagame catalogues or in
  // the collection itself.
  EXPECT_EQ(collection.Radar(), &configs.radar);
  EXPECT_EQ(collection.PlayerCamera(), &configs.playerCamera);
  EXPECT_EQ(collection.DeathLog(), &configs.deathLog);
  EXPECT_EQ(collection.Explosion(), &configs.explosion);
  EXPECT_EQ(collection.Networking(), &configs.collection.networkingData);
  EXPECT_EQ(collection.Purchasables(), &configs.metagame.purchasableData);
  EXPECT_EQ(collection.BotHealth(), &configs.collection.botHealthData);
}

TEST(ClientConfigsTest, OneDocumentLoadsEveryCatalogue) {
  ClientConfigs configs;
  // Sections with values here are the ones read back below. Their shapes differ: Enhancements,
  // Ranks and SkipDeliveryCosts are arrays, the others objects.
  OrderedJson document = OrderedJson::parse(R"({
      "Networking": {"PingInterval": 2, "delay": 0.2},
      "Radar": {"Scale": {"Min": 0.1, "Max": 0.9}, "PinsDesired": 5},
      "Enhancements": [{"ConsumableId": "heal_small", "Type": "heal"}], "Ranks": [{"Id": "r0"}],
      "SkipDeliveryCosts": [{"TimeSec": 0, "CostSeconds": 1}],
      "Constants": {"MinHardValueToConfirmPurchase": 40}, "Aircrafts": {"falcon": {"Tier": 1}},
      "Energy": {"MaxCharges": 5}, "Leaderboard": {"NumberOfLeadersToShow": 50},
      "Leagues": {"Leagues": [{"Id": "bronze"}]}, "Decals": {"MaxEquipped": 3}, "Clans": {"MaxMembers": 30},
      "JetStoreOrderData": {"Order": ["falcon"]}})");
  // Every other catalogue gets an empty record.
  for (const auto& [name, configurable] : Places(configs.collection))
    if (configurable && !document.contains(name)) document[name] = OrderedJson::object();
  // The whole document goes in as text in one call, while the next test hands single sections to
  // LoadJson. The assertion stops the test here, since the getters below rely on loaded records.
  ASSERT_TRUE(LoadRemoteConfigs(configs.collection, document.dump()));

  // Through this derived type a name such as networkingData is the catalogue itself. In Places,
  // which takes the base type, the same name is the place that points to it.
  const MetagameConfigCollection& c = configs.collection;
  for (bool fetched : {c.basicControlsData.Fetched(), c.advancedControlsData.Fetched(), c.gyroData.Fetched(),
                       c.playerMovementData.Fetched(),
                       c.playerHealthData.Fetched(), c.playerWeaponData.Fetched(), c.playerFlareData.Fetched(),
                       c.enhancementData.Fetched(), c.botBehaviourData.Fetched(), c.botHealthData.Fetched(),
                       c.botWeaponData.Fetched(), c.botPowerCalculationData.Fetched(), c.convoyData.Fetched(),
                       c.convoyHealthData.Fetched(), c.networkingData.Fetched(), configs.radar.Fetched(),
                       c.constantsData.Fetched(), c.aircraftData.Fetched(), c.rankData.Fetched(), c.scoreData.Fetched(),
                       configs.metagame.purchasableData.Fetched(), c.ratingData.Fetched(), c.energyData.Fetched(),
                       configs.metagame.skipDeliveryCostsData.Fetched(), configs.metagame.leaderboardData.Fetched(),
                       c.missileData.Fetched(), configs.metagame.lootboxData.Fetched(),
                       configs.metagame.questData.Fetched(), configs.metagame.questChestData.Fetched(),
                       c.leaguesData.Fetched(), c.decalData.Fetched(), c.paintJobData.Fetched(), c.clanData.Fetched(),
                       c.clanWarsData.Fetched(), configs.metagame.jetStoreOrderData.Fetched()})
    EXPECT_TRUE(fetched);
  EXPECT_FLOAT_EQ(c.networkingData.PingInterval(), 2.0f);
  EXPECT_FLOAT_EQ(c.networkingData.Delay(), 0.2f);
  // The section above leaves RemoteDelay out, so the value must equal that of a
  // default-constructed record. The radar's Delay is checked the same way.
  EXPECT_FLOAT_EQ(c.networkingData.RemoteDelay(), NetworkingConfig{}.RemoteDelay);
  EXPECT_FLOAT_EQ(configs.radar.Scale().Max, 0.9f);
  EXPECT_EQ(configs.radar.PinsDesired(), 5);
  EXPECT_FLOAT_EQ(configs.radar.Delay(), RadarConfig{}.Delay);
  EXPECT_EQ(c.enhancementData.GetEnhancementById("heal_small")->EnhancementType(), EnhancementType::Heal);
  EXPECT_EQ(c.rankData.GetFirst()->Id, "r0");
  // The single entry has TimeSec 0 and CostSeconds 1, which makes ten seconds cost 10.
  EXPECT_EQ(configs.metagame.skipDeliveryCostsData.CalculateCost(10.0f), 10);
  EXPECT_EQ(c.constantsData.MinHardValueToConfirmPurchase(), 40);
  EXPECT_EQ(c.aircraftData.GetAircraftById("falcon")->Tier, 1);
  EXPECT_EQ(c.energyData.MaxCharges(), 5);
  EXPECT_EQ(configs.metagame.leaderboardData.LeaderboardSize(), 50);
  EXPECT_EQ(c.leaguesData.Leagues()[0].Id, "bronze");
  EXPECT_EQ(c.decalData.MaxEquipped(), 3);
  EXPECT_EQ(c.clanData.MaxMembers(), 30);
  EXPECT_EQ(configs.metagame.jetStoreOrderData.JetStoreOrder(), (std::vector<std::string>{"falcon"}));
}

// The project's own data set, the document the local game backend serves:
// every section is read by a catalogue of the client, through that
// catalogue's own reader, and holds what a session needs.
TEST(ClientConfigsTest, TheProjectsDataSetLoadsIntoTheRealCatalogues) {
  const std::optional<std::string> text = ReadWholeFile(CORVANTIS_DATA_SET);
  ASSERT_TRUE(text) << CORVANTIS_DATA_SET;
  // With exceptions turned off, malformed text gives a discarded value instead of throwing. That
  // value is not an object, so the next assertion reports it.
  const OrderedJson document = OrderedJson::parse(*text, nullptr, false);
  ASSERT_TRUE(document.is_object());
  ClientConfigs configs;
  // The backend's own rules the client has no catalogue for.
  const std::set<std::string> backendOnly = {"QuestRewards"};
  // The walk goes from sections to catalogues: a section added to the data set needs a catalogue
  // with its key, or an entry in backendOnly.
  for (auto it = document.begin(); it != document.end(); ++it) {
    if (backendOnly.contains(it.key())) continue;
    IRemoteConfigurable* reader = nullptr;
    for (IRemoteConfigurable* c : configs.collection.RemoteConfigurables())
      if (c->Key() == it.key()) reader = c;
    // An assertion and not an expectation, because the reader is dereferenced right after.
    ASSERT_NE(reader, nullptr) << "no catalogue reads \"" << it.key() << "\"";
    // Throws (and fails the test) where a section does not fit its record.
    EXPECT_NO_THROW(reader->LoadJson(*it)) << it.key();
  }

  const MetagameConfigCollection& c = configs.collection;
  const MetagameCatalogues& m = configs.metagame;
  // The lines below dereference this lookup, so a missing aircraft has to end the test here.
  ASSERT_NE(c.aircraftData.GetAircraftById("aircraft_a"), nullptr);
  EXPECT_EQ(c.aircraftData.GetAircraftById("aircraft_a")->Tier, 1);
  EXPECT_EQ(c.aircraftData.GetAircraftById("aircraft_a")->Upgrades.size(), 5u);
  EXPECT_EQ(c.aircraftData.GetAircraftById("aircraft_b")->PurchaseInfo.Soft, 2500);
  EXPECT_EQ(m.jetStoreOrderData.JetStoreOrder(), (std::vector<std::string>{"aircraft_a", "aircraft_b"}));
  // Consumables: the three missiles, the flare and the four enhancements.
  for (const char* missile : {"missile_fast", "missile_strong", "missile_tracking"})
    EXPECT_NE(c.missileData.Get(missile), nullptr) << missile;
  EXPECT_EQ(c.playerFlareData.ConsumableId(), "flare");
  // An exact count: adding an enhancement to the data set means changing this number too.
  EXPECT_EQ(c.enhancementData.EnhancementsList().size(), 4u);
  EXPECT_EQ(c.enhancementData.GetEnhancementById("heal_big")->EnhancementType(), EnhancementType::Heal);
  // Lootboxes: every quality has its record.
  for (const LootboxQuality* quality : LootboxQuality::qualities())
    EXPECT_NE(m.lootboxData.GetQualityConfig(*quality), nullptr) << quality->Id();
  EXPECT_EQ(m.lootboxData.InventoryLimit(), 4);
  // The store: fuel refill and instant respawn are priced.
  EXPECT_EQ(m.purchasableData.GetProductById(c.energyData.RemoteConfig().RefillPurchaseId)->Price.Hard, 10);
  EXPECT_NE(m.purchasableData.GetProductById("instant.respawn"), nullptr);
  // Two real-money packs of each currency, and a product in each of the
  // store screen's groups, which it finds by the start of the product id.
  EXPECT_EQ(m.purchasableData.GetIaps().size(), 4u);
  // The match is by prefix, so "lootbox" accepts any product id that begins with it. Counting per
  // prefix lets a failure name the group that has no product.
  for (const std::string prefix : {"consumable.flare", "consumable.missile", "consumable.enhancement", "lootbox"}) {
    int products = 0;
    for (const auto& [productId, product] : m.purchasableData.PurchasableItems().DirectPurchases)
      if (productId.starts_with(prefix)) ++products;
    EXPECT_GT(products, 0) << prefix;
  }
  EXPECT_GT(m.skipDeliveryCostsData.CalculateCost(60.0f), 0);
  // Ranks climb from 0 XP; the fourth unlocks tier 2.
  EXPECT_EQ(c.rankData.GetIndexByXP(0), 0);
  // The index counts from zero: 0 XP gives index 0, and 4500 XP gives index 3, the fourth rank.
  EXPECT_EQ(c.rankData.GetIndexByXP(4500), 3);
  EXPECT_EQ(c.rankData.GetRankThatUnlocksTier(2)->Id, "rank_4");
  EXPECT_EQ(c.leaguesData.Leagues().size(), 3u);
  EXPECT_GT(c.leaguesData.RemoteConfig().Schedule.Duration, 0);
  // Quests and their chest cycle.
  EXPECT_EQ(m.questData.GetTemplateById("win_matches").LocalizationKey(), "quest_win_matches");
  // The address is compared, so the catalogue must return the shared Gold object and not an equal
  // copy.
  EXPECT_EQ(m.questChestData.GetBoxQualityByCycleCount(3), &LootboxQuality::Gold);
  EXPECT_EQ(m.questChestData.GetQuestChestPointsByDifficulty("hard"), 3);
  EXPECT_EQ(c.scoreData.RemoteConfig().MatchFinishedSoftCurrencyReward, 100);
}

}  // namespace
}  // namespace cv
