// The project's data set as the client loads it: every id that one of its
// catalogues, or the backend's rules, names is in the catalogue it belongs to.
#include "tools/data_set_catalogues.h"

#include <gtest/gtest.h>

#include <set>

#include "combat/data/catalogues.h"
#include "metagame/data/economy_data.h"
#include "metagame/data/jet_store_order_data.h"
#include "metagame/data/league_data.h"
#include "tools/backend/game_backend.h"

namespace cv {
namespace {

TEST(DataSetCataloguesTest, EveryIdTheDataSetAndTheBackendNameIsInItsCatalogue) {
  const OrderedJson dataSet = BuiltDataSet();
  ASSERT_TRUE(dataSet.contains("Aircrafts"));
  ConsumableCollection consumables;
  LootboxCollection lootboxes;
  DecalCollection decals;
  PaintJobCollection paintJobs;
  AuthorFromDataSet(dataSet, {&consumables, &lootboxes, &decals, &paintJobs});
  ASSERT_TRUE(consumables.Initialize());
  ASSERT_TRUE(lootboxes.Initialize());
  ASSERT_TRUE(decals.Initialize());
  ASSERT_TRUE(paintJobs.Initialize());
  MatchCatalogues match;
  ASSERT_TRUE(match.aircraftData.LoadFrom(dataSet));
  ASSERT_TRUE(match.decalData.LoadFrom(dataSet));
  ASSERT_TRUE(match.paintJobData.LoadFrom(dataSet));
  PurchasableData products;
  ASSERT_TRUE(products.LoadFrom(dataSet));
  LootboxData qualities;
  ASSERT_TRUE(qualities.LoadFrom(dataSet));

  std::set<std::string> consumableIds, lootboxIds, aircraftIds;
  for (const char* kind : {"Default", "Fast", "Strong", "Tracking"}) consumableIds.insert(dataSet["Missiles"][kind]["Id"]);
  consumableIds.insert(dataSet["PlayerFlare"]["ConsumableId"]);
  for (const auto& enhancement : dataSet["Enhancements"]) consumableIds.insert(enhancement["ConsumableId"]);
  for (const auto& [id, product] : products.GetProducts()) {
    for (const RewardConsumable& item : product.Reward.Consumables) consumableIds.insert(item.ItemId);
    if (id.rfind("lootbox.", 0) == 0) {
      // The product of a quality is "lootbox." and its name in lower case.
      bool named = false;
      for (const auto& [quality, config] : qualities.RemoteConfig().Qualities)
        named = named || "lootbox." + [](std::string q) {
          for (char& c : q) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          return q;
        }(quality) == id;
      EXPECT_TRUE(named) << id;
    }
  }
  // What the backend gives a new account and a winner.
  const StartingAccount starting;
  for (const auto& [id, amount] : starting.consumables) consumableIds.insert(id);
  aircraftIds.insert(starting.aircraftId);
  lootboxIds.insert(GameBackendOptions().lootboxQuality);
  for (const auto& quality : dataSet["QuestChest"]["Cycle"]) lootboxIds.insert(quality);
  for (const auto& [quality, config] : qualities.RemoteConfig().Qualities) lootboxIds.insert(quality);
  for (const auto& id : dataSet["JetStoreOrderData"]["Order"]) aircraftIds.insert(id);
  for (const auto& [id, skin] : dataSet["PaintJobs"]["Skins"].items()) aircraftIds.insert(skin["Aircraft"]);

  for (const std::string& id : consumableIds) EXPECT_NE(consumables.GetById(id), nullptr) << id;
  for (const std::string& id : lootboxIds) {
    EXPECT_NE(lootboxes.GetById(id), nullptr) << id;
    EXPECT_NE(qualities.RemoteConfig().Qualities.Find(id), nullptr) << id;
  }
  for (const std::string& id : aircraftIds) EXPECT_NE(match.aircraftData.GetAircraftById(id), nullptr) << id;
  for (const DecalConfig& decal : match.decalData.DecalItems()) EXPECT_NE(decals.GetById(decal.Id), nullptr) << decal.Id;
  for (const PaintJobConfig& paint : match.paintJobData.GetByTier(1000))
    EXPECT_TRUE(paintJobs.GetPatternById(paint.Id) || paintJobs.GetSkinById(paint.Id)) << paint.Id;
  EXPECT_GT(match.decalData.MaxEquipped(), 0);
}

// What is authored stays; the data set only adds what is missing.
TEST(DataSetCataloguesTest, AuthoredEntriesStayAndAMisshapenDataSetAddsNothing) {
  ConsumableCollection consumables;
  Consumable authored;
  authored.id = "flare";
  authored.type = ConsumableType::Countermeasure;
  consumables.consumables.push_back(authored);
  LootboxCollection lootboxes;
  AuthorFromDataSet(OrderedJson::parse(R"({"PlayerFlare": {"ConsumableId": "flare"}, "Missiles": 5,
                                           "Lootbox": {"Qualities": [1]}, "Enhancements": {"a": 1}})"),
                    {&consumables, &lootboxes, nullptr, nullptr});
  ASSERT_EQ(consumables.consumables.size(), 1u);
  EXPECT_TRUE(lootboxes.lootboxes.empty());
}

}  // namespace
}  // namespace cv
