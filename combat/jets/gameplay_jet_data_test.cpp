/*
 * Checks how a loadout becomes jet attributes, using a small catalogue built by hand, and how the
 * thrust clamp, the JSON form, the tuning data and the model lookup behave. The fixture fills the
 * catalogue that its factory refers to, and tests then build jets from it by id. Exact comparisons
 * are used where the order of float operations is part of the contract, and tolerant ones where
 * the size of the result matters.
 */
#include <bit>
#include <cstdint>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "combat/jets/gameplay_jet_data.h"
#include "combat/data/jet_tuning_data.h"

namespace cv {
namespace {

class JetDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fallback stands apart from the list, and Initialize runs once the entries are in place.
    prefabs.fallbackData = {"fallback", "FallbackModel", ""};
    prefabs.aircraftPrefabs.push_back({"model_a", "ModelA", ""});
    prefabs.Initialize();

    Aircraft a;
    a.Id = "aircraft_a";
    a.PrefabIdentifier = "model_a";
    a.BaseAttributes = {0.0f, 120.0f, 250.0f, 2.0f, 1.5f, {10.0f, 20.0f, 30.0f, 40.0f}};
    auto speed = [](int level, float add) { return AircraftPartUpgrade{.Level = level, .AttributesIncrement = {.SpeedIncrease = add}}; };
    // Level 3 adds a conspicuous 99, so counting a level that is not owned would show at once in
    // the speed.
    a.Upgrades["turbo"] = {speed(1, 10.0f), speed(2, 15.0f), speed(3, 99.0f)};
    a.Upgrades["weapons"] = {{.Level = 1, .AttributesIncrement = {.AttackIncrease = 0.5f}}};
    catalogue.aircraftData.Add(a);
    // Same attributes, but with a model id the collection lacks, to reach the fallback model.
    Aircraft b = a;
    b.Id = "aircraft_b";
    b.PrefabIdentifier = "unknown_model";
    catalogue.aircraftData.Add(b);

    // The four increments are durability, attack, speed and maneuverability, in that order, as
    // fractions: decal_2 adds 5 % durability and 10 % speed.
    catalogue.decalData.Add({.Id = "decal_1", .TierToUnlock = 1, .AttributesIncrement = {0, 0, 0.1f, 0}});
    catalogue.decalData.Add({.Id = "decal_2", .TierToUnlock = 1, .AttributesIncrement = {0.05f, 0, 0.1f, 0}});
    catalogue.paintJobData.AddPattern({.Id = "paint_1", .TierToUnlock = 1, .AttributesIncrement = {0, 0.2f, 0.1f, 0}});
    SkinConfig skin;
    skin.Id = "skin_1";
    skin.TierToUnlock = 1;
    skin.AttributesIncrement = {0, 0, 0, 0.3f};
    catalogue.paintJobData.AddSkin(skin);
  }

  AircraftPrefabsCollection prefabs;
  MatchCatalogues catalogue;
  // Declared after the two collections because it keeps references to them; what SetUp adds later
  // is therefore visible to it.
  GameplayJetDataFactory factory{prefabs, catalogue};
};

TEST(ThrustClampTest, IsSpeedTimesConstantsInSinglePrecisionInThatOrder) {
  for (float speed : {1.0f, 250.0f, 333.3f, 1234.567f}) {
    // The volatile variable forces every intermediate result to be stored as a float, so the
    // compiler can neither merge the constants nor keep extra precision. Float products depend on
    // their order, and the comparison of bits below catches a difference in the last one.
    volatile float r = speed;
    r = r * 0.27f;
    r = r * 0.46f;
    r = r * 0.05f;
    r = r / 0.95f;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(GameUtils::MaxVelocityToJetThrustClamp(speed)), std::bit_cast<std::uint32_t>(float(r)))
        << speed;
  }
  // The stored value is used once it is set, and 0 means "compute".
  AircraftAttributes a;
  a.Speed = 100.0f;
  EXPECT_EQ(a.ThrustClamp(), GameUtils::MaxVelocityToJetThrustClamp(100.0f));
  a.Speed = 200.0f;
  // Still the clamp for 100: the first call stored it, so a speed changed afterwards has no effect
  // on this object.
  EXPECT_EQ(a.ThrustClamp(), GameUtils::MaxVelocityToJetThrustClamp(100.0f));
  // Scaling, even by nothing, clears the stored clamp, so the result computes its own from its own
  // speed.
  const AircraftAttributes scaled = a * UpgradeIncrement{};
  EXPECT_EQ(scaled.thrustClamp, 0.0f);
}

TEST(ThrustClampTest, TopSpeedWithIdleDragOfFivePercentIsSpeedTimesTheTwoFactors) {
  const float speed = 250.0f;
  const float clamp = GameUtils::MaxVelocityToJetThrustClamp(speed);
  // The clamp contains 0.05 / 0.95, which this factor of 19 cancels: 1.634 × 19 = 31.05 = 250 ×
  // 0.27 × 0.46.
  const float top = clamp * (1.0f - 0.05f) / 0.05f;
  EXPECT_NEAR(top, speed * 0.27f * 0.46f, 1e-4f);
}

TEST_F(JetDataTest, DecalsAreSummedThenAppliedAndThePaintJobAppliesAfter) {
  const auto data = factory.CreateGameplayJetData("aircraft_a", {}, {"decal_1", "decal_2"}, "paint_1");
  // The brackets follow the factory's order of operations, because the next line compares exactly.
  // The result is 330; three separate steps of 10 % would give 332.75.
  const float expectedSpeed = (250.0f * (1.0f + (0.1f + 0.1f))) * (1.0f + 0.1f);
  EXPECT_EQ(data->totalAttributes.Speed, expectedSpeed);
  EXPECT_FLOAT_EQ(data->totalAttributes.Speed, 250.0f * 1.2f * 1.1f);
  EXPECT_FLOAT_EQ(data->totalAttributes.Durability, 120.0f * 1.05f);
  EXPECT_FLOAT_EQ(data->totalAttributes.FirePower, 1.5f * 1.2f);  // the paint job's attack
  // None of these increments touches the base maneuver values, so they pass through unchanged.
  EXPECT_EQ(data->totalAttributes.AircraftBaseManeuver.Yaw, 40.0f);
  EXPECT_EQ(data->ThrustClamp(), GameUtils::MaxVelocityToJetThrustClamp(expectedSpeed));
  ASSERT_TRUE(data->HasPrefabData());
  EXPECT_EQ(data->aircraftPrefabData->gameplayPrefab, "ModelA");
}

TEST_F(JetDataTest, WithoutDecalsOrPaintJobTheAttributesAreTheCurrentLevelOnes) {
  const auto data = factory.CreateGameplayJetData("aircraft_a", {{"turbo", 2}}, {}, "");
  // Levels add up to the owned one: 10 for level 1 and 15 for level 2.
  EXPECT_EQ(data->totalAttributes.Speed, 250.0f + 10.0f + 15.0f);
  EXPECT_EQ(data->totalAttributes.FirePower, 1.5f);  // weapons not owned
  EXPECT_EQ(data->ThrustClamp(), GameUtils::MaxVelocityToJetThrustClamp(275.0f));
}

TEST_F(JetDataTest, UnknownAircraftOrDecalFailsAndAnUnknownPaintJobAddsNothing) {
  EXPECT_THROW(factory.CreateGameplayJetData("nope", {}, {}, ""), std::invalid_argument);
  // One unknown decal rejects the whole loadout, even behind a known one.
  EXPECT_THROW(factory.CreateGameplayJetData("aircraft_a", {}, {"decal_1", "nope"}, ""), std::invalid_argument);
  const auto data = factory.CreateGameplayJetData("aircraft_a", {}, {}, "nope");
  EXPECT_EQ(data->totalAttributes.Speed, 250.0f);
  // A skin is found when no pattern has the id.
  EXPECT_FLOAT_EQ(factory.GetPaintJobIncrement("skin_1").ManeuverabilityIncrease, 0.3f);
  // An aircraft whose model the catalogue lacks flies the fallback model.
  EXPECT_EQ(factory.CreateGameplayJetData("aircraft_b", {}, {}, "")->aircraftPrefabData->gameplayPrefab, "FallbackModel");
}

TEST_F(JetDataTest, EmptyJetDataHasNoModelAndZeroAttributes) {
  EmptyGameplayJetData empty;
  EXPECT_FALSE(empty.HasPrefabData());
  EXPECT_EQ(empty.totalAttributes.Durability, 0.0f);
  // A speed of 0 gives a clamp of 0, so systems that divide by the clamp have to check it first.
  EXPECT_EQ(empty.ThrustClamp(), 0.0f);
}

TEST_F(JetDataTest, MatchJetDataRoundTripsAndRejectsBrokenUpgradeLists) {
  MatchJetData m{"aircraft_a", {{"turbo", 2}, {"wings", 1}}, {"decal_1"}, "paint_1"};
  const std::string text = m.Serialize();
  // The whole text is compared, which pins the member order, the constant FlareCount and the
  // upgrade keys in sorted order.
  EXPECT_EQ(text,
            R"({"AircraftDataId":"aircraft_a","FlareCount":0,"UpgradesKeys":["turbo","wings"],"UpgradesValues":[2,1],)"
            R"("Decals":["decal_1"],"PaintJobId":"paint_1"})");
  MatchJetData back;
  ASSERT_TRUE(back.Deserialize(text));
  EXPECT_EQ(back.AircraftDataId, "aircraft_a");
  EXPECT_EQ(back.UpgradesMap, m.UpgradesMap);
  EXPECT_EQ(back.DecalIds, m.DecalIds);
  EXPECT_EQ(back.PaintJobId, "paint_1");
  EXPECT_EQ(factory.CreateGameplayJetData(back)->totalAttributes.Speed,
            factory.CreateGameplayJetData(m)->totalAttributes.Speed);

  MatchJetData bad;
  // The four cases take different ways out: too few values, a repeated key, valid JSON that is not
  // an object, and a parse error caught as an exception.
  EXPECT_FALSE(bad.Deserialize(R"({"UpgradesKeys":["a","b"],"UpgradesValues":[1]})"));
  EXPECT_FALSE(bad.Deserialize(R"({"UpgradesKeys":["a","a"],"UpgradesValues":[1,2]})"));
  EXPECT_FALSE(bad.Deserialize("[1,2]"));
  EXPECT_FALSE(bad.Deserialize("{not json"));
}

TEST(TuningDataTest, MissileLookupAndRemoteOverride) {
  MissileData missiles{"missileData"};
  EXPECT_EQ(missiles.Get("missile_fast")->Id, "missile_fast");
  // Comparing addresses shows that the lookup hands out the entry inside the remote config and not
  // a copy of it.
  EXPECT_EQ(missiles.Get("missile_tracking"), &missiles.RemoteConfig().Tracking);
  EXPECT_EQ(missiles.Get(""), nullptr);
  EXPECT_EQ(missiles.Get("missile_other"), nullptr);

  JetWeaponData weapons{"jetWeapon"};
  EXPECT_TRUE(weapons.LoadFrom(Json::parse(R"({"jetWeapon":{"MachineGun":{"BulletCooldown":0.1}}})")));
  EXPECT_TRUE(weapons.Fetched());
  EXPECT_FLOAT_EQ(weapons.MachineGun().BulletCooldown, 0.1f);
  EXPECT_FLOAT_EQ(weapons.MachineGun().Angle, JetMachineGunConfig{}.Angle);  // absent members stay
  // A member of the wrong type makes the load fail, and the value from the earlier load stays in
  // force.
  EXPECT_FALSE(weapons.LoadFrom(Json::parse(R"({"jetWeapon":{"MachineGun":{"BulletCooldown":"x"}}})")));
  EXPECT_FLOAT_EQ(weapons.MachineGun().BulletCooldown, 0.1f);

  JetMovementData movement{"jetMovement"};
  // (base + (level - 1) × increment) × (1 - penalty × speed)
  auto& c = movement.MutableConfig();
  c.BasePitchUpward = 50.0f;
  c.PitchUpwardIncrement = 5.0f;
  c.PitchUpwardPenalty = 0.002f;
  // Level 3 adds two increments, 50 + 2 × 5 = 60, and the penalty at speed 100 leaves 1 - 0.002 ×
  // 100 = 0.8, which makes 48.
  EXPECT_FLOAT_EQ(movement.GetPitchUpwardValue(3.0f, 100.0f), 60.0f * 0.8f);
}

TEST(AircraftPrefabsCollectionTest, UnknownIdsGiveTheFallbackAndDuplicatesAreRefused) {
  AircraftPrefabsCollection c;
  c.fallbackData.aircraftPrefabDataId = "fallback";
  c.aircraftPrefabs = {{"a", "A", ""}, {"b", "B", ""}};
  c.Initialize();
  EXPECT_EQ(c.GetAircraftTypeById("b").gameplayPrefab, "B");
  EXPECT_EQ(c.GetAircraftTypeById("").aircraftPrefabDataId, "fallback");
  EXPECT_EQ(c.GetAircraftTypeById("zzz").aircraftPrefabDataId, "fallback");
  const std::string id = c.GetRandomAircraft().aircraftPrefabDataId;
  // The draw is random, so the test accepts either listed aircraft but not the fallback.
  EXPECT_TRUE(id == "a" || id == "b");
  c.aircraftPrefabs.push_back({"a", "A2", ""});
  // The duplicate is found when Initialize runs again, not when the entry is added.
  EXPECT_THROW(c.Initialize(), std::invalid_argument);
}

}  // namespace
}  // namespace cv
