/*
 * Checks the game's catalogues: prices, ranks, leagues, clans, items and customisation. Catalogues
 * read from the backend are filled through Load or LoadFrom, while collections of authored assets
 * have their public lists set and then need Initialize before lookups by id or name work. The
 * tests then probe lookups at their edges, such as unknown ids, empty lists, repeated names and
 * indexes out of range. Tests build their own catalogues, and the shared state they touch is the
 * localization service, which a fixture installs and removes.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/data/league_collection.h"
#include "app/model/game_data.h"
#include "app/model/leagues_data.h"
#include "app/model/lootbox_collection.h"
#include "shell/text/clan_badge_collection.h"
#include "shell/text/localization.h"
#include "combat/data/catalogues.h"
#include "metagame/data/customisation_collections.h"
#include "metagame/data/economy_data.h"
#include "metagame/data/item_data.h"
#include "metagame/data/league_data.h"
#include "rewards.pb.h"

namespace cv {
namespace {

// Keys keep their written order after parsing, which the tests on document order depend on.
OrderedJson Doc(const char* text) { return OrderedJson::parse(text); }

// --- prices, rewards, skip costs -------------------------------------------

TEST(EconomyTest, PricesFollowTheirCurrencyRulesAndTier) {
  const Price hard{.Hard = 50, .Soft = 0, .IncreasePerTier = 0};
  // With no increase per tier the price is the same at tier 4 as at tier 1.
  const PurchaseInfo tiered = PurchaseInfo::FromPrice(hard, 4);
  EXPECT_EQ(tiered.Hard, 50);
  EXPECT_EQ(tiered.Soft, 0);
  EXPECT_EQ(tiered.Type(), "hard");

  const Price soft{.Hard = 0, .Soft = 500, .IncreasePerTier = 100};
  EXPECT_EQ(soft.Value(1), 500);
  // Tier 1 pays the base price and each tier above it adds the increase: 500 + (3 - 1) * 100 =
  // 700.
  EXPECT_EQ(soft.Value(3), 700);
  EXPECT_EQ(soft.Currency().Type, "soft");
  EXPECT_EQ(PurchaseInfo::FromPrice(soft, 3).Soft, 700);

  // Both set: hard as a Price, soft as a PurchaseInfo.
  EXPECT_EQ((Price{.Hard = 5, .Soft = 5}).Currency().Type, "hard");
  EXPECT_EQ((PurchaseInfo{.Soft = 5, .Hard = 5}).Type(), "soft");

  // With neither amount set the type still reads hard, so a caller must look at the cost to
  // recognise something free.
  const PurchaseInfo free{};
  EXPECT_EQ(free.Type(), "hard");
  EXPECT_EQ(free.Cost(), 0);
}

TEST(EconomyTest, SkippingADeliveryCostsEachBracketRoundedUp) {
  SkipDeliveryCostData costs;
  // Each pair is a lower bound in seconds and a price per second for the time above it, up to the
  // next higher bound. The list runs from the highest bound down to zero.
  costs.Load({{3600, 0.05f}, {600, 0.1f}, {0, 0.2f}});
  struct Case {
    float seconds;
    std::int64_t cost;
  };
  // For 4000 seconds: 400 above 3600 at 0.05 give 20, the 3000 between 600 and 3600 at 0.1 give
  // 300, and the first 600 at 0.2 give 120, together 440. For 600.5 the half second above 600
  // costs 0.05, which rounds up to 1, so the total is 121.
  for (const Case& c : {Case{4000.0f, 440}, Case{0.0f, 0}, Case{0.5f, 1}, Case{600.5f, 121}, Case{3600.0f, 420}})
    EXPECT_EQ(costs.CalculateCost(c.seconds), c.cost) << c.seconds;
  EXPECT_EQ(costs.CalculateCost(TimeSpan::FromSeconds(4000)), 440);
  SkipDeliveryCostData none;
  EXPECT_EQ(none.CalculateCost(4000.0f), 0);
}

TEST(EconomyTest, RewardsConvertFromTheBackendAndForAnalytics) {
  Reward soft;
  // The hard amount comes first and the soft second. The hard amount is zero here and so has no
  // entry in the dictionary.
  soft.Currency = RewardCurrency{0, 250};
  EXPECT_EQ(soft.ToRewardsDictionary(), (std::map<std::string, double>{{"SoftCurrency", 250.0}}));

  protos::Rewards message;
  message.set_hard(3);
  (*message.mutable_consumables())["heal_small"] = 2;
  const Reward built = Reward::BuildReward(message);
  ASSERT_TRUE(built.Currency.has_value()) << "a backend reward always names its currencies";
  EXPECT_EQ(built.Currency->Hard, 3);
  EXPECT_EQ(built.Currency->Soft, 0);
  ASSERT_EQ(built.Consumables.size(), 1u);
  EXPECT_EQ(built.Consumables[0].ItemId, "heal_small");
  // Consumables share one flat map with the currencies, keyed by their item id, and the soft
  // amount of zero is left out.
  EXPECT_EQ(built.ToRewardsDictionary(), (std::map<std::string, double>{{"HardCurrency", 3.0}, {"heal_small", 2.0}}));
  EXPECT_TRUE(Reward::BuildReward(protos::Rewards{}).Consumables.empty());
}

TEST(EconomyTest, PurchasablesReadProductsAndPacksInDocumentOrder) {
  PurchasableData purchasables;
  ASSERT_TRUE(purchasables.LoadFrom(Doc(R"({"Purchasables": {
      "Iaps": {"pack.z": [{"Quantity": 100, "Selector": "currency", "UsdPrice": 5, "Currency": {"Type": "hard"}}],
               "pack.a": []},
      "DirectPurchases": {"clan.create": {"Reward": {"Currency": {"Soft": 1}, "Consumables": [{"ItemId": "m", "Amount": 2}]},
                                          "price": {"Soft": 900}}}}})")));
  // A pack with an empty list of contents still counts as an entry.
  ASSERT_EQ(purchasables.GetIaps().size(), 2u);
  // The pack written first comes first; sorting by key would have put pack.a here.
  EXPECT_EQ(purchasables.GetIaps().begin()->first, "pack.z");
  EXPECT_EQ(purchasables.GetIaps().begin()->second[0].Currency.Type, "hard");
  const Product* clan = purchasables.GetProductById("clan.create");
  ASSERT_NE(clan, nullptr);
  EXPECT_EQ(clan->Price.Soft, 900);  // names match letter case aside
  EXPECT_EQ(clan->Reward.Consumables[0].Amount, 2);
  EXPECT_EQ(purchasables.GetProductById("name.change"), nullptr);
}

// --- ranks and leagues ------------------------------------------------------

class LocalizedTest : public ::testing::Test {
 protected:
  // The service is global to the process, so the table is put in before each test and taken out
  // after it. Otherwise texts set by one test could be seen by the next.
  void SetUp() override {
    texts = std::make_shared<TableLocalization>();
    LocalizationService::Install(texts);
  }
  void TearDown() override { LocalizationService::Install(nullptr); }
  std::shared_ptr<TableLocalization> texts;
};

TEST_F(LocalizedTest, ARankShowsItsGradeOnlyAboveOne) {
  texts->Set("rankName_cpt", " Captain {0} ");
  texts->Set("rankAbbreviation_cpt", "CPT");
  Rank rank{.Abbreviation = "cpt", .GradeNumber = 1};
  // At grade 1 the placeholder is replaced by nothing and the outer spaces are trimmed. The
  // abbreviation differs: it shows its grade in brackets even at 1.
  EXPECT_EQ(rank.NameDisplay(), "Captain");
  EXPECT_EQ(rank.AbbreviationDisplay(), "CPT (1)");
  rank.GradeNumber = 3;
  EXPECT_EQ(rank.NameDisplay(), "Captain 3");
  EXPECT_EQ(rank.AbbreviationDisplayNoGrade(), "CPT");
}

TEST(RankDataTest, TheLadderIsSearchedByXpAndScannedForMajorRanksAndTiers) {
  RankData ranks;
  // Ranks are listed by rising XpNeeded, and the search by XP finds the last rank whose need is
  // met.
  ranks.Load({{.Id = "a", .XpNeeded = 0, .Major = true},
              {.Id = "b", .XpNeeded = 100, .TierUnlock = 2},
              {.Id = "c", .XpNeeded = 300, .Major = true, .TierUnlock = 3}});
  struct Case {
    std::int64_t xp;
    std::int32_t index;
  };
  // The threshold itself counts: 99 is still rank a, while 100 is rank b. XP beyond the last
  // threshold stays at the last rank, and XP below the first has no rank.
  for (const Case& c : {Case{99, 0}, Case{100, 1}, Case{10000, 2}, Case{-5, RankData::InvalidIndex}})
    EXPECT_EQ(ranks.GetIndexByXP(c.xp), c.index) << c.xp;
  const Rank& b = ranks.Ranks()[1];
  // The search starts beside the given rank, so from b it finds c upwards and a downwards.
  EXPECT_EQ(ranks.GetNextMajor(b)->Id, "c");
  EXPECT_EQ(ranks.GetPrevMajor(b)->Id, "a");
  EXPECT_EQ(ranks.GetTierUnlockedByRank(b), 2);
  EXPECT_EQ(ranks.GetRankThatUnlocksTier(3)->Id, "c");
  EXPECT_EQ(ranks.GetNext(ranks.Ranks()[2]), nullptr);
  EXPECT_EQ(RankData{}.GetFirst(), nullptr);
  EXPECT_EQ(RankData{}.GetIndexByXP(5), RankData::InvalidIndex);
}

// Builds ten leagues in three tiers: global indexes 0 to 2 are bronze, 3 to 5 silver and 6 to 9
// gold.
LeaguesData ThreeTiers() {
  LeaguesData leagues;
  LeagueConfig config;
  for (auto [id, count] : {std::pair{"bronze", 3}, {"silver", 3}, {"gold", 4}}) {
    LeagueTierConfig tier{.Id = id, .SoftCurrencyMatchBonus = 10};
    // The reward grows with the position in the list, so a test can tell from the amount which
    // entry was read.
    for (int d = 0; d < count; ++d) tier.Divisions.push_back({.SoftCurrencyPromotionReward = 100 * (d + 1)});
    config.Leagues.push_back(tier);
  }
  // The first period starts at second 1000000, and 604800 seconds make a week.
  config.Schedule = {.BaseStart = 1000000, .Duration = 604800};
  leagues.Load(config);
  return leagues;
}

TEST(LeaguesDataTest, AGlobalIndexCountsDivisionsAcrossTiersWithFallbacks) {
  const LeaguesData leagues = ThreeTiers();
  struct Case {
    std::int32_t index, tier, division;
  };
  // Past the end and (bad data) below zero both read the lowest league.
  for (const Case& c : {Case{0, 0, 3}, Case{2, 0, 1}, Case{3, 1, 3}, Case{9, 2, 1}, Case{10, 0, 3}, Case{-1, 0, 3}}) {
    // The index is reduced by the size of each tier passed, and the division is the tier's count
    // less the position left. Index 9 passes 3 + 3 and leaves position 3 of gold's 4, so division
    // 1; index 3 is position 0 of silver, so division 3.
    const League league = leagues.GetByIndex(c.index);
    EXPECT_EQ(league.TierIndex, c.tier) << c.index;
    EXPECT_EQ(league.Division, c.division) << c.index;
  }
  // Index 2 is the third bronze entry, whose reward is 100 * 3.
  EXPECT_EQ(leagues.GetByIndex(2).SoftCurrencyPromotionReward, 300);
  EXPECT_EQ(leagues.GetByIndex(3).TierId, "silver");
}

TEST(LeaguesDataTest, LeaguesOrderByTierThenByDivisionCountingDown) {
  // The higher tier wins although its division number is the weaker one, so the tier is compared
  // first.
  const League high{.TierIndex = 2, .Division = 3};
  const League low{.TierIndex = 1, .Division = 1};
  EXPECT_GT(high, low);
  EXPECT_LT(low, high);
  // A league is never less than itself, as sorting with this operator requires.
  EXPECT_FALSE(high < high);
  EXPECT_FALSE(low < low);
  // Equality looks at the tier index and division; a different TierId does not matter.
  EXPECT_EQ(high, (League{.TierId = "other", .TierIndex = 2, .Division = 3}));
  // Within one tier the smaller division number ranks higher.
  EXPECT_GT((League{.TierIndex = 1, .Division = 1}), (League{.TierIndex = 1, .Division = 2}));
  EXPECT_LE(low, low);
}

TEST(LeaguesDataTest, APeriodRunsFromItsStartToItsLastWholeSecond) {
  const LeaguesData leagues = ThreeTiers();
  // The moment lies 5 seconds into the third period: 1209605 / 604800 rounds down to 2, so the
  // start is two whole durations after the base.
  const auto [start, end] = leagues.GetPeriodForTimestamp(DateTime::FromUnixTimeSeconds(1000000 + 604800 * 2 + 5));
  EXPECT_EQ(start.ToUnixTimeSeconds(), 1000000 + 1209600);
  // The end belongs to the period: 3 * 604800 - 1 = 1814399, one second before the next one
  // starts.
  EXPECT_EQ(end.ToUnixTimeSeconds(), 1000000 + 1814399);
}

TEST(LeagueCollectionTest, DivisionPicturesCountFromOneAndTierIdsAreUnique) {
  LeagueCollection collection;
  const SpritePtr first = Sprite::Create("division1");
  collection.divisionImages = {first, Sprite::Create("division2")};
  collection.leagues = {{.id = "bronze"}, {.id = "silver"}};
  EXPECT_TRUE(collection.Initialize());
  // Division 0 lies before the first picture and 3 lies past the second, so both give none.
  EXPECT_EQ(collection.GetDivisionSprite(0), nullptr);
  EXPECT_EQ(collection.GetDivisionSprite(1), first);
  EXPECT_EQ(collection.GetDivisionSprite(3), nullptr);
  // The result points into the public list itself. Growing that list may move its elements, so
  // such a pointer must not be kept across a change.
  EXPECT_EQ(collection.GetById("silver"), &collection.leagues[1]);
  collection.leagues.push_back({.id = "bronze"});
  EXPECT_FALSE(collection.Initialize());
}

// --- clans ------------------------------------------------------------------

TEST(ClanDataTest, FourRolesGrantRightsByRank) {
  ClanData clans;
  // A role is known by its position here, from member at 0 to commander at 3, and the rights
  // follow from that position.
  clans.Load({.Roles = {{.Name = "member"}, {.Name = "advisor"}, {.Name = "vice"}, {.Name = "commander"}}});
  struct Case {
    int role, other;
    bool ban, promote;
  };
  // Acting on another member needs at least role 2 and a target of lower rank, so 2 cannot ban 2
  // and 1 cannot ban 0. A vice may promote a member (2 on 0) but not an advisor (2 on 1), who
  // would become an equal; the commander may promote a vice.
  for (const Case& c : {Case{3, 0, true, true}, Case{3, 2, true, true}, Case{2, 0, true, true}, Case{2, 1, true, false},
                        Case{2, 2, false, false}, Case{1, 0, false, false}, Case{0, 0, false, false}}) {
    EXPECT_EQ(clans.CanRoleBanOther(c.role, c.other), c.ban) << c.role << " on " << c.other;
    // Demoting follows the same rule as banning, so both are checked against one column.
    EXPECT_EQ(clans.CanRoleDemoteOther(c.role, c.other), c.ban) << c.role << " on " << c.other;
    EXPECT_EQ(clans.CanRolePromoteOther(c.role, c.other), c.promote) << c.role << " on " << c.other;
  }
  EXPECT_TRUE(clans.CanRoleApproveNewMembers(1));
  EXPECT_FALSE(clans.CanRoleApproveNewMembers(0));
  // An index outside the list is brought to the nearest end; only an empty list gives no role.
  EXPECT_EQ(clans.GetRoleByIndex(-1)->Name, "member");
  EXPECT_EQ(clans.GetRoleByIndex(99)->Name, "commander");
  EXPECT_FALSE(clans.HasNextRole(3));
  EXPECT_TRUE(clans.HasPreviousRole(1));
  EXPECT_EQ(ClanData{}.GetRoleByIndex(0), nullptr);
}

TEST(ClanWarsDataTest, AnEmptyLeagueNameReadsBronze) {
  ClanWarsData wars;
  ASSERT_TRUE(wars.LoadFrom(Doc(R"({"ClanWars": {"Leagues": {"silver": {"Bonus": 0.2}, "bronze": {"Bonus": 0.1}},
                                                  "Eligibility": {"MinActiveMembers": 5}, "Penalty": 2}})")));
  EXPECT_FLOAT_EQ(wars.GetClanLeagueBonus(""), 0.1f);
  EXPECT_FLOAT_EQ(wars.GetClanLeagueBonus("silver"), 0.2f);
  // A league name that is not in the document earns no bonus; the fallback to bronze is for the
  // empty name alone.
  EXPECT_FLOAT_EQ(wars.GetClanLeagueBonus("gold"), 0.0f);
  EXPECT_EQ(wars.Leagues().begin()->first, "silver");
  EXPECT_EQ(wars.Eligibility().MinActiveMembers, 5);
  ClanWarsData noBronze;
  // The fallback needs a bronze entry, and without one the bonus is zero.
  EXPECT_FLOAT_EQ(noBronze.GetClanLeagueBonus(""), 0.0f);
}

TEST(ClanBadgeCollectionTest, AnUnknownShapeGivesTheFirst) {
  ClanBadgeCollection badges;
  const SpritePtr circle = Sprite::Create("circle");
  const SpritePtr star = Sprite::Create("star");
  badges.shapeSprites = {circle, Sprite::Create("shield")};
  badges.symbolSprites = {star};
  ASSERT_TRUE(badges.Initialize());
  EXPECT_EQ(badges.GetShape("shield"), badges.shapeSprites[1]);
  // No such shape exists, so the first in the list stands in for it.
  EXPECT_EQ(badges.GetShape("hexagon"), circle);
  EXPECT_EQ(badges.GetSymbol(""), star);
  EXPECT_EQ(ClanBadgeCollection{}.GetShape("x"), nullptr);
  // A second picture of the same name makes Initialize report failure, yet the name still gives
  // the first one.
  badges.symbolSprites.push_back(Sprite::Create("star"));
  EXPECT_FALSE(badges.Initialize());
  EXPECT_EQ(badges.GetSymbol("star"), star);
}

// --- items --------------------------------------------------------------------

TEST(ItemCataloguesTest, LootboxesAreFoundByExactIdButQualitiesIgnoreCase) {
  LootboxCollection boxes;
  boxes.lootboxes = {{.qualityId = "Gold", .localizationKey = "box_gold"}};
  ASSERT_TRUE(boxes.Initialize());
  EXPECT_NE(boxes.GetById("Gold"), nullptr);
  // The asset id must match in letter case, unlike the quality names in the backend document
  // below.
  EXPECT_EQ(boxes.GetById("gold"), nullptr);
  boxes.lootboxes.push_back({.qualityId = "Gold"});
  EXPECT_FALSE(boxes.Initialize());

  LootboxData data;
  ASSERT_TRUE(data.LoadFrom(Doc(R"({"Lootbox": {"InventoryLimit": 4,
      "Qualities": {"Gold": {"DeliveryDurationSeconds": 3600, "Rewards": {"MaxSoftCurrency": 900}}}}})")));
  ASSERT_NE(data.GetQualityConfig("gold"), nullptr);
  EXPECT_EQ(data.GetQualityConfig("gold")->DeliveryDurationSeconds, 3600);
  EXPECT_EQ(data.GetQualityConfig(LootboxQuality::Gold)->Rewards.MaxSoftCurrency, 900);
  // Silver is a known quality that this document does not configure, which gives null. A name that
  // is no quality at all throws instead.
  EXPECT_EQ(data.GetQualityConfig(LootboxQuality::Silver), nullptr);
  EXPECT_THROW(data.GetQualityConfig("Epic"), std::invalid_argument);
  EXPECT_EQ(data.InventoryLimit(), 4);
}

TEST(ItemCataloguesTest, QuestLookupsFallBackToNothing) {
  QuestChestData chests;
  ASSERT_TRUE(chests.LoadFrom(Doc(R"({"QuestChest": {"Cycle": ["Silver", "Silver", "Gold"],
      "PointsPerQuest": {"easy": 1, "hard": 3}, "PointsToOpen": {"Silver": 5, "Gold": 9}}})")));
  EXPECT_EQ(chests.GetQuestChestPointsByDifficulty("hard"), 3);
  EXPECT_EQ(chests.GetQuestChestPointsByDifficulty("legendary"), 0);
  // The count wraps round the cycle of three: 2, 5 and 8 all leave remainder 2, the Gold entry,
  // and 4 leaves 1, a Silver one.
  for (int n : {2, 5, 8}) {
    // Compares addresses: the result points at the shared quality constant, not at a copy.
    EXPECT_EQ(chests.GetBoxQualityByCycleCount(n), &LootboxQuality::Gold) << n;
    EXPECT_EQ(chests.GetPointsToOpenByCycleCount(n), 9) << n;
  }
  EXPECT_EQ(chests.GetBoxQualityByCycleCount(4), &LootboxQuality::Silver);

  QuestTemplateData templates;
  ASSERT_TRUE(templates.LoadFrom(Doc(R"({"Quests": {"win3": {"metadata": {"localizationKey": "quest_win3"}}, "bare": {}}})")));
  EXPECT_EQ(templates.GetTemplateById("win3").LocalizationKey(), "quest_win3");
  // A template without metadata and an id without a template both give an empty key, so callers
  // need no null check here.
  EXPECT_EQ(templates.GetTemplateById("bare").LocalizationKey(), "");
  EXPECT_EQ(templates.GetTemplateById("unknown").LocalizationKey(), "");
}

TEST(ItemCataloguesTest, ABadChestCycleGivesNoChestInsteadOfFailing) {
  // The three documents break the cycle in different ways: no entries to wrap round, a quality
  // with no points to open, and a name that is no known quality.
  for (const char* document : {R"({"QuestChest": {"Cycle": [], "PointsToOpen": {"Gold": 9}}})",
                               R"({"QuestChest": {"Cycle": ["Gold"], "PointsToOpen": {"Silver": 5}}})",
                               R"({"QuestChest": {"Cycle": ["Epic"], "PointsToOpen": {"Epic": 5}}})"}) {
    QuestChestData chests;
    // Loading accepts these documents; the problem shows only when a chest is looked up.
    ASSERT_TRUE(chests.LoadFrom(Doc(document)));
    EXPECT_EQ(chests.GetBoxQualityByCycleCount(0), nullptr) << document;
    EXPECT_EQ(chests.GetBoxQualityByCycleCount(1), nullptr) << document;
    // The Epic document does list points under its own name, so the check for missing points is
    // confined to the other two.
    if (std::string(document).find("Epic") == std::string::npos) {
      EXPECT_EQ(chests.GetPointsToOpenByCycleCount(0), std::nullopt) << document;
    }
  }
  EXPECT_EQ(QuestChestData{}.GetPointsToOpenByCycleCount(0), std::nullopt);
}

TEST(ItemCataloguesTest, ConsumablesAreListedByTypeAndUniqueById) {
  ConsumableCollection consumables;
  consumables.consumables = {{.id = "missile_default", .type = ConsumableType::Missile},
                             {.id = "flare", .type = ConsumableType::Countermeasure},
                             {.id = "missile_big", .type = ConsumableType::Missile}};
  ASSERT_TRUE(consumables.Initialize());
  const auto missiles = consumables.GetConsumableListByType(ConsumableType::Missile);
  ASSERT_EQ(missiles.size(), 2u);
  // Filtering keeps the authored order, with the flare between the two missiles dropped.
  EXPECT_EQ(missiles[1].id, "missile_big");
  EXPECT_TRUE(consumables.GetConsumableListByType(ConsumableType::None).empty());
  EXPECT_EQ(consumables.GetById("flare"), &consumables.consumables[1]);
  consumables.consumables.push_back({.id = "flare"});
  EXPECT_FALSE(consumables.Initialize());
}

// --- customisation --------------------------------------------------------

TEST(CustomisationTest, PicturesAreFoundByIdAndListsKeepTheirShape) {
  DecalCollection decals;
  decals.decals = {{.id = "d1"}, {.id = "d3"}};
  ASSERT_TRUE(decals.Initialize());
  // An unknown id leaves a null in its place, so the result lines up with the ids asked for and
  // callers must test each entry.
  const auto list = decals.BuildListByIds({"d1", "d2", "d3"});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], &decals.decals[0]);
  EXPECT_EQ(list[1], nullptr);
  EXPECT_EQ(list[2], &decals.decals[1]);

  PaintJobCollection paintJobs;
  const SpritePtr skinIcon = Sprite::Create("skin");
  paintJobs.patterns = {{.id = "p1", .icon = Sprite::Create("pattern")}};
  paintJobs.skins = {{.id = "s1", .icon = skinIcon}};
  ASSERT_TRUE(paintJobs.Initialize());
  // One call covers both kinds of paint job, so the caller need not know whether an id is a
  // pattern or a skin.
  EXPECT_EQ(paintJobs.GetPaintJobSpriteById("s1"), skinIcon);
  EXPECT_EQ(paintJobs.GetPaintJobSpriteById("p1"), paintJobs.patterns[0].icon);
  EXPECT_EQ(paintJobs.GetPaintJobSpriteById("none"), nullptr);
}

TEST(CustomisationTest, CataloguesKeepDocumentOrderAndPatternsComeBeforeSkins) {
  PaintJobData paintJobs;
  ASSERT_TRUE(paintJobs.LoadFrom(Doc(R"({"PaintJobs": {
      "Patterns": {"P2": {"TierToUnlock": 3}, "P1": {"TierToUnlock": 2}},
      "Skins": {"S1": {"TierToUnlock": 2, "Aircraft": "falcon", "PurchaseInfo": {"Hard": 40}}}}})")));
  // Only an exact tier match counts, so P2 at tier 3 is left out.
  const auto tier2 = paintJobs.GetByTier(2);
  ASSERT_EQ(tier2.size(), 2u);
  EXPECT_EQ(tier2[0].Id, "P1");
  EXPECT_EQ(tier2[1].Id, "S1");
  EXPECT_EQ(paintJobs.PatternIds(), (std::vector<std::string>{"P2", "P1"}));
  EXPECT_EQ(paintJobs.GetSkinsByAircraftId("falcon").size(), 1u);
  EXPECT_TRUE(paintJobs.GetSkinsByAircraftId("eagle").empty());
  EXPECT_EQ(paintJobs.GetSkinById("S1")->PurchaseInfo.Hard, 40);

  DecalData decals;
  ASSERT_TRUE(decals.LoadFrom(Doc(R"({"Decals": {"MaxEquipped": 2,
      "Items": {"zebra": {"Rarity": "rare"}, "apple": {"EffectTime": 60}, "mango": {}}}})")));
  std::vector<std::string> ids;
  for (const DecalConfig& d : decals.DecalItems()) ids.push_back(d.Id);
  // The order is neither sorted nor reversed, and mango keeps its place although its record is
  // empty.
  EXPECT_EQ(ids, (std::vector<std::string>{"zebra", "apple", "mango"}));
  EXPECT_EQ(decals.MaxEquipped(), 2);
  EXPECT_EQ(decals.GetById("apple")->EffectTime, 60);
}

// --- document forms -----------------------------------------------------------

// A token that is not an object where a record is expected is refused and
// the authored record stays; names match letter case aside.
TEST(CatalogueDocumentsTest, MisshapenRecordsAreRefusedAndNamesIgnoreCase) {
  RankData ranks;
  EXPECT_FALSE(ranks.LoadFrom(Doc(R"({"Ranks": [5]})")));
  // A refused document does not mark the catalogue as fetched.
  EXPECT_FALSE(ranks.Fetched());
  // The values given here are the authored ones, which must survive the refused load below.
  EnergyData energy{"Energy", {.MaxCharges = 3}};
  EXPECT_FALSE(energy.LoadFrom(Doc(R"({"Energy": "full"})")));
  EXPECT_EQ(energy.MaxCharges(), 3);
  PurchasableData purchasables;
  EXPECT_FALSE(purchasables.LoadFrom(Doc(R"({"Purchasables": {"DirectPurchases": {"clan.create": 900}}})")));
  LeaguesData leagues;
  // The bad token sits two lists deep, and it still makes the whole load fail.
  EXPECT_FALSE(leagues.LoadFrom(Doc(R"({"Leagues": {"Leagues": [{"Divisions": [1]}]}})")));

  ConstantsData constants;
  // An unknown name is passed over without failing the load, and a constant the document omits
  // reads zero here.
  ASSERT_TRUE(constants.LoadFrom(Doc(R"({"Constants": {"minhardvaluetoconfirmpurchase": 7, "Unknown": 1}})")));
  EXPECT_EQ(constants.MinHardValueToConfirmPurchase(), 7);
  EXPECT_EQ(constants.ForceReconnectSeconds(), 0);
}

}  // namespace
}  // namespace cv
