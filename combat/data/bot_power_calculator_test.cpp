/*
 * Checks how bot loadouts follow from a band of experience, a small catalogue and a seeded random
 * source. The fixture holds one aircraft per tier, each with a different number of levels, three
 * decals of tier 1 but one of tier 2, and a skin and a pattern of the same tier. Loadout tests
 * load a single band and narrow the outcome with equal range limits or a one-entry table; where a
 * choice is left, they repeat it over many seeds. The weighted pick and the reading of bands from
 * configuration need no fixture.
 */
#include "combat/data/bot_power_calculator.h"

#include <set>

#include <gtest/gtest.h>

namespace cv {
namespace {

Aircraft MakeAircraft(std::string id, int tier, std::size_t levelsPerPart) {
  Aircraft a;
  a.Id = std::move(id);
  a.Tier = tier;
  // The calculator only counts the entries, so they stay default. The names have to equal the part
  // names it looks up, or the parts would fall to level 1.
  for (std::string_view part : {"cockpit", "fuselage", "turbo", "weapons", "wings"})
    a.Upgrades[std::string(part)] = std::vector<AircraftPartUpgrade>(levelsPerPart);
  return a;
}

BotPowerCalculationParams Band(std::int64_t minXp, std::int64_t tier) {
  BotPowerCalculationParams p;
  p.MinXP = minXp;
  p.AircraftTier = tier;
  return p;
}

class BotPowerCalculatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    aircrafts.Add(MakeAircraft("t1", 1, 4));
    aircrafts.Add(MakeAircraft("t2", 2, 7));
    aircrafts.Add(MakeAircraft("t3", 3, 10));
    for (const char* id : {"d1a", "d1b", "d1c"}) decals.Add({.Id = id, .TierToUnlock = 1});
    decals.Add({.Id = "d2", .TierToUnlock = 2});
    SkinConfig skin;
    skin.Id = "skin1";
    skin.TierToUnlock = 1;
    paintJobs.AddSkin(skin);
    paintJobs.AddPattern({.Id = "pattern1", .TierToUnlock = 1});
  }
  // The band is the only one loaded, so an experience of 0 finds it whatever its MinXP. The random
  // source is made anew from the seed, which makes repeated calls draw alike.
  BotPowerModifiers Calculate(BotPowerCalculationParams band, std::uint32_t seed = 1) {
    data.Load({{std::move(band)}});
    RandomSource random(seed);
    return BotPowerCalculator(aircrafts, decals, paintJobs, data, &random).CalculateModifiers(0.0f);
  }

  AircraftData aircrafts;
  DecalData decals;
  PaintJobData paintJobs;
  BotPowerCalculationData data;
};

TEST_F(BotPowerCalculatorTest, BandByExperience) {
  data.Load({{Band(0, 1), Band(1000, 2), Band(5000, 3)}});
  // A MinXP belongs to the band it opens, so 999 stays in the first band and 1000 enters the
  // second.
  const std::pair<float, std::int64_t> cases[] = {{0.0f, 1},    {999.0f, 1},  {1000.0f, 2},
                                                  {4999.0f, 2}, {5000.0f, 3}, {1e9f, 3}};
  for (auto [xp, tier] : cases) EXPECT_EQ(data.GetBotParamsByRank(xp).AircraftTier, tier) << xp;

  // The first band's MinXP is never consulted.
  data.Load({{Band(500, 1), Band(1000, 2)}});
  EXPECT_EQ(data.GetBotParamsByRank(10.0f).AircraftTier, 1);
}

TEST_F(BotPowerCalculatorTest, AircraftOfTheBandTierCappedAtTheHighest) {
  EXPECT_EQ(Calculate(Band(0, 2)).AircraftId, "t2");
  // The highest tier in the fixture is 3, so 9 is lowered to 3; 0 is below it, stays as it is and
  // matches nothing.
  EXPECT_EQ(Calculate(Band(0, 9)).AircraftId, "t3");
  EXPECT_EQ(Calculate(Band(0, 0)).AircraftId, "");  // no aircraft of that tier
}

TEST_F(BotPowerCalculatorTest, UpgradeLevelsFromTheBandRange) {
  BotPowerCalculationParams band = Band(0, 3);  // 10 levels per part
  // With both limits equal the drawn fraction is fixed; 0 × 10 = 0 is lifted to level 1.
  band.Upgrades = {0.0f, 0.0f};
  for (const auto& [part, level] : Calculate(band).Upgrades) EXPECT_EQ(level, 1) << part;
  band.Upgrades = {1.0f, 1.0f};
  BotPowerModifiers top = Calculate(band);
  ASSERT_EQ(top.Upgrades.size(), 5u);
  for (const auto& [part, level] : top.Upgrades) EXPECT_EQ(level, 10) << part;
  // 0.25 × 10 = 2.5 and 0.35 × 10 = 3.5 round to the even neighbour.
  band.Upgrades = {0.25f, 0.25f};
  EXPECT_EQ(Calculate(band).Upgrades.at("wings"), 2);
  band.Upgrades = {0.35f, 0.35f};
  EXPECT_EQ(Calculate(band).Upgrades.at("turbo"), 4);
}

TEST_F(BotPowerCalculatorTest, DecalsFromTheWeightedTier) {
  BotPowerCalculationParams band = Band(0, 1);
  band.Decals = {{"NoDecal", 1.0f}};
  EXPECT_TRUE(Calculate(band).DecalIds.empty());
  band.Decals = {{"NotATier", 1.0f}};
  EXPECT_TRUE(Calculate(band).DecalIds.empty());
  band.Decals = {{"DecalTier1", 1.0f}};
  for (std::uint32_t seed = 1; seed < 20; ++seed) {
    std::vector<std::string> ids = Calculate(band, seed).DecalIds;
    // Tier 1 has three decals, and the first pick leaves the pool before the second.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
  }
  band.Decals = {{"DecalTier2", 1.0f}};
  EXPECT_EQ(Calculate(band).DecalIds, std::vector<std::string>{"d2"});
}

TEST_F(BotPowerCalculatorTest, PaintJobFromTheWeightedTier) {
  BotPowerCalculationParams band = Band(0, 1);
  band.PaintJobs = {{"NoPaintJob", 1.0f}};
  EXPECT_EQ(Calculate(band).PaintJobId, "");
  band.PaintJobs = {{"Tier1", 1.0f}};
  EXPECT_EQ(Calculate(band).PaintJobId, "");
  band.PaintJobs = {{"PaintJobTier3", 1.0f}};  // no paint job of that tier
  EXPECT_EQ(Calculate(band).PaintJobId, "");
  band.PaintJobs = {{"PaintJobTier1", 1.0f}};
  std::set<std::string> seen;
  // Patterns and skins share one pool, so each must turn up in at least one of the 39 draws.
  for (std::uint32_t seed = 1; seed < 40; ++seed) seen.insert(Calculate(band, seed).PaintJobId);
  EXPECT_EQ(seen, (std::set<std::string>{"pattern1", "skin1"}));
}

TEST(BotPowerWeightedPickTest, RunningSumReachesTheDraw) {
  const WeightTable table = {{"a", 1.0f}, {"b", 2.0f}, {"c", 1.0f}};
  // The weights total 4, so r = 0.25 asks for 1, which a reaches exactly, and 0.75 asks for 3,
  // which b reaches with 1 + 2.
  EXPECT_EQ(BotPowerCalculator::GetWeightedRandomKey(table, 0.0f), "a");
  EXPECT_EQ(BotPowerCalculator::GetWeightedRandomKey(table, 0.25f), "a");
  EXPECT_EQ(BotPowerCalculator::GetWeightedRandomKey(table, 0.26f), "b");
  EXPECT_EQ(BotPowerCalculator::GetWeightedRandomKey(table, 0.75f), "b");
  EXPECT_EQ(BotPowerCalculator::GetWeightedRandomKey(table, 1.0f), "c");
  EXPECT_EQ(BotPowerCalculator::GetWeightedRandomKey({{"x", 0.0f}, {"y", 0.0f}}, 0.7f), "x");
  EXPECT_EQ(BotPowerCalculator::GetWeightedRandomKey({}, 0.5f), "");
}

TEST(BotPowerConfigTest, ReadsBandsFromConfiguration) {
  BotPowerCalculationData data;
  ASSERT_TRUE(data.LoadFrom(Json::parse(R"({"BotPowerCalculationData": {"Params": [
      {"MinXP": 0, "AircraftTier": 1, "Upgrades": {"MinUpgrades": 0.1, "MaxUpgrades": 0.4},
       "PaintJobs": {"NoPaintJob": 3, "PaintJobTier1": 1}, "Decals": {"DecalTier1": 2}},
      {"MinXP": 2000, "AircraftTier": 2}]}})")));
  // 2500 passes the second band's 2000; that band leaves out its range and tables.
  const BotPowerCalculationParams high = data.GetBotParamsByRank(2500.0f);
  EXPECT_EQ(high.AircraftTier, 2);
  const BotPowerCalculationParams low = data.GetBotParamsByRank(1.0f);
  EXPECT_FLOAT_EQ(low.Upgrades.MaxUpgrades, 0.4f);
  ASSERT_EQ(low.PaintJobs.size(), 2u);
  EXPECT_EQ(low.Decals, (WeightTable{{"DecalTier1", 2.0f}}));
}

}  // namespace
}  // namespace cv
