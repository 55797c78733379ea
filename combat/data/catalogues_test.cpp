/*
 * Exercises the catalogues from two sides: records authored with Add, and JSON documents that
 * LoadFrom turns into typed records. A successful load replaces what was authored, a refused one
 * leaves it, and the lookups then read whichever record is current. LadderedAircraft supplies
 * aircraft with small, distinct increments, so the expected sums can be worked out by hand. The
 * remaining cases check the attribute arithmetic, its text form and the clamping of FloatRange on
 * their own, without a catalogue.
 */
#include "combat/data/catalogues.h"
#include "combat/data/float_range.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(CatalogueDocumentsTest, CustomisationCataloguesReadEntriesByIdAndTakeTheKeyAsId) {
  MatchCatalogues catalogues;
  // Authored before the load so that its absence afterwards shows that loading replaces the record
  // instead of merging into it.
  catalogues.decalData.Add({.Id = "authored", .TierToUnlock = 1});
  const Json documents = Json::parse(R"({
    "Decals": {"MaxEquipped": 3, "Items": {"decal_x": {"TierToUnlock": 2, "AttributesIncrement": {"SpeedIncrease": 0.1}},
                                           "decal_y": {"Id": "decal_y", "TierToUnlock": 1}}},
    "PaintJobs": {"Patterns": {"stripes": {"TierToUnlock": 1, "AttributesIncrement": {"AttackIncrease": 0.2}}},
                  "Skins": {"gold": {"TierToUnlock": 1, "Aircraft": "aircraft_a"}}}
  })");
  ASSERT_TRUE(catalogues.decalData.LoadFrom(documents));
  ASSERT_TRUE(catalogues.paintJobData.LoadFrom(documents));
  EXPECT_EQ(catalogues.decalData.RemoteConfig().MaxEquipped, 3);
  EXPECT_EQ(catalogues.decalData.GetById("authored"), nullptr);
  ASSERT_NE(catalogues.decalData.GetById("decal_x"), nullptr);
  EXPECT_FLOAT_EQ(catalogues.decalData.GetById("decal_x")->AttributesIncrement.SpeedIncrease, 0.1f);
  // Only decal_y matches: the lookup wants the exact tier, so decal_x at tier 2 is left out.
  EXPECT_EQ(catalogues.decalData.GetByTier(1).size(), 1u);
  ASSERT_EQ(catalogues.paintJobData.GetByTier(1).size(), 2u);
  EXPECT_EQ(catalogues.paintJobData.GetByTier(1)[0].Id, "stripes");
  EXPECT_EQ(catalogues.paintJobData.GetByTier(1)[1].Id, "gold");
  EXPECT_FLOAT_EQ(catalogues.paintJobData.GetById("stripes")->AttributesIncrement.AttackIncrease, 0.2f);
}

TEST(CatalogueDocumentsTest, MisshapenCataloguesAreRefusedAndKeepTheirRecords) {
  // Each document breaks a different depth: a list for the id object, a number for an aircraft, an
  // object for a ladder, text for a stat, and a number for the maneuver record.
  for (const char* documents : {R"({"Aircrafts": [1, 2]})", R"({"Aircrafts": {"a": 5}})",
                                R"({"Aircrafts": {"a": {"Upgrades": {"wings": {"Level": 1}}}}})",
                                R"({"Aircrafts": {"a": {"BaseAttributes": {"Speed": "fast"}}}})",
                                R"({"Aircrafts": {"a": {"BaseAttributes": {"AircraftBaseManeuver": 1}}}})"}) {
    SCOPED_TRACE(documents);
    AircraftData aircrafts;
    Aircraft authored;
    authored.Id = "aircraft_a";
    aircrafts.Add(authored);
    // A wrong shape comes back as false, not as an exception, and the authored aircraft must
    // survive it.
    EXPECT_FALSE(aircrafts.LoadFrom(Json::parse(documents)));
    ASSERT_EQ(aircrafts.Aircrafts().size(), 1u);
    EXPECT_EQ(aircrafts.Aircrafts()[0].Id, "aircraft_a");
  }
  DecalData decals;
  EXPECT_FALSE(decals.LoadFrom(Json::parse(R"({"Decals": {"Items": [{"Id": "d"}]}})")));
  PaintJobData paintJobs;
  EXPECT_FALSE(paintJobs.LoadFrom(Json::parse(R"({"PaintJobs": {"Skins": {"s": "gold"}}})")));
}

TEST(CatalogueDocumentsTest, AnAircraftReadsItsAttributesAndUpgradeLadder) {
  AircraftData aircrafts;
  // The first turbo entry has no Level and takes its position, 0 + 1 = 1; the second states 5,
  // which wins over the 2 its position would give.
  ASSERT_TRUE(aircrafts.LoadFrom(Json::parse(R"({"Aircrafts": {"jet": {
      "Tier": 2, "PrefabIdentifier": "model",
      "BaseAttributes": {"thrustClamp": 9, "Durability": 100, "Speed": 300, "FirePower": 2,
                         "AircraftBaseManeuver": {"Roll": 90}},
      "Upgrades": {"turbo": [{"AttributesIncrement": {"SpeedIncrease": 20}}, {"Level": 5, "AttributesIncrement": {"SpeedIncrease": 30}}]}}}})")));
  const Aircraft* jet = aircrafts.GetAircraftById("jet");
  ASSERT_NE(jet, nullptr);
  EXPECT_EQ(jet->Tier, 2);
  EXPECT_EQ(jet->PrefabIdentifier, "model");
  EXPECT_FLOAT_EQ(jet->BaseAttributes.thrustClamp, 0.0f);  // derived, never read
  EXPECT_FLOAT_EQ(jet->BaseAttributes.AircraftBaseManeuver.Roll, 90.0f);
  ASSERT_NE(jet->Upgrades.Find("turbo"), nullptr);
  const auto& turbo = *jet->Upgrades.Find("turbo");
  ASSERT_EQ(turbo.size(), 2u);
  EXPECT_EQ(turbo[0].Level, 1);
  EXPECT_EQ(turbo[1].Level, 5);
  // Owning level 1 adds only the first entry, 300 + 20 = 320; the entry marked level 5 lies above
  // the owned level.
  EXPECT_FLOAT_EQ(jet->GetCurrentLevelAttributes({{"turbo", 1}}).Speed, 320.0f);
}

// Gives every default part two levels. The level 1 durability steps run 1, 2, 3, 4, 5 in the map's
// sorted key order, so wings, last by name, gets 5. Level 2 adds 10 durability and takes 5 speed
// for each part, which lets a test tell the two levels apart.
Aircraft LadderedAircraft(std::string id, std::int32_t tier) {
  Aircraft a;
  a.Id = std::move(id);
  a.Tier = tier;
  a.BaseAttributes.Durability = 100.0f;
  a.BaseAttributes.Speed = 200.0f;
  float step = 1.0f;
  for (const auto& [part, level] : AircraftData::DefaultAircraftUpgrades()) {
    a.Upgrades[part] = {{.Level = 1, .AttributesIncrement = {.DurabilityIncrease = step}},
                        {.Level = 2, .AttributesIncrement = {.DurabilityIncrease = 10.0f, .SpeedIncrease = -5.0f}}};
    step += 1.0f;
  }
  return a;
}

TEST(AircraftCatalogueTest, LevelOneCarriesItsIncrementsAndTheLadderEndAddsNothing) {
  const Aircraft a = LadderedAircraft("falcon", 1);
  const auto levels = AircraftData::DefaultAircraftUpgrades();
  // The five level-1 increments: 1 + 2 + 3 + 4 + 5.
  EXPECT_FLOAT_EQ(a.GetCurrentLevelAttributes(levels).Durability, 115.0f);
  EXPECT_FLOAT_EQ(a.GetUpgradedAttributes(levels).Durability, 15.0f);
  EXPECT_FLOAT_EQ(a.GetUpgradedAttributes(levels).Speed, 0.0f);
  // Only the increment of level 2 is returned, not the sum of levels 1 and 2: 10, where a running
  // total for wings would be 15.
  const AircraftAttributes next = a.GetNextLevelUpgradeModifiers("wings", 1);
  EXPECT_FLOAT_EQ(next.Durability, 10.0f);
  EXPECT_FLOAT_EQ(next.Speed, -5.0f);
  const AircraftAttributes atEnd = a.GetNextLevelUpgradeModifiers("wings", 2);
  EXPECT_EQ(atEnd.Durability + atEnd.Speed + atEnd.Maneuverability + atEnd.FirePower, 0.0f);
  EXPECT_TRUE(a.IsValidUpgradeInfo("wings", 2));
  EXPECT_FALSE(a.IsValidUpgradeInfo("wings", 3));
  EXPECT_FALSE(a.IsValidUpgradeInfo("wings", 0));
  EXPECT_FALSE(a.IsValidUpgradeInfo("tail", 1));
  EXPECT_TRUE(a.IsValidUpgradeInfo(*AircraftUpgradeInfo::FromId("falcon:wings:2")));
  // Part names are compared by exact case, so Wings is not the wings ladder.
  EXPECT_FALSE(a.IsValidUpgradeInfo(*AircraftUpgradeInfo::FromId("falcon:Wings:1")));
}

TEST(AircraftCatalogueTest, TierLookupsMaximaAndPartPictures) {
  AircraftData aircrafts;
  // The tier 2 aircraft sits between the two of tier 4, so the result below has to be filtered
  // while keeping stored order.
  for (auto [id, tier] : {std::pair{"t1", 1}, {"t4a", 4}, {"t2", 2}, {"t4b", 4}}) aircrafts.Add(LadderedAircraft(id, tier));
  // Tier 9 is above the highest tier present and is lowered to 4, which selects t4a and t4b.
  const auto top = aircrafts.GetAircraftsByTier(9);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].Id, "t4a");
  EXPECT_EQ(top[1].Id, "t4b");
  EXPECT_EQ(aircrafts.GetAllAircraftsUntilTier(2).size(), 2u);

  // Per aircraft the negative speed steps count; over the catalogue they do not.
  EXPECT_FLOAT_EQ(aircrafts.GetAttributesMaxValuesForAircraft("t1").Speed, 175.0f);
  // Base 100, plus 15 from the five first levels, plus 5 * 10 from the second levels, gives 165.
  EXPECT_FLOAT_EQ(aircrafts.GetAttributesMaxValuesForAircraft("t1").Durability, 165.0f);
  EXPECT_FLOAT_EQ(aircrafts.GetAttributesMaxValuesForAircraft("none").Durability, 0.0f);
  EXPECT_FLOAT_EQ(aircrafts.GetAttributesMaxValues().Speed, 200.0f);
  // A fresh computation would now find 900 for Speed, so this addition reveals whether the maxima
  // are kept.
  aircrafts.Add(Aircraft{.Id = "fast", .BaseAttributes = {.Speed = 900.0f}});
  EXPECT_FLOAT_EQ(aircrafts.GetAttributesMaxValues().Speed, 200.0f);  // kept from the first call

  aircrafts.imageWings = Sprite::Create("wings");
  EXPECT_EQ(aircrafts.GetAircraftPartImage("wings"), aircrafts.imageWings);
  EXPECT_EQ(aircrafts.GetAircraftPartImage("Wings"), nullptr);
}

TEST(AircraftCatalogueTest, TheThrustClampIsComputedInSinglePrecision) {
  AircraftAttributes attributes;
  attributes.Speed = 100.0f;
  // Written as one left-to-right chain of float operations because the comparison is exact;
  // regrouping the factors or using double could change the last bit.
  const float expected = 100.0f * 0.27f * 0.46f * 0.05f / 0.95f;
  EXPECT_EQ(attributes.ThrustClamp(), expected);
  EXPECT_EQ(attributes.thrustClamp, expected);
  const AircraftAttributes sum = attributes + attributes;
  // Addition leaves the derived clamp at zero, so a sum needs its own ThrustClamp() call before
  // the field is read.
  EXPECT_EQ(sum.thrustClamp, 0.0f);
  EXPECT_FLOAT_EQ(sum.Speed, 200.0f);
  EXPECT_FLOAT_EQ((sum / 2.0f).Speed, 100.0f);
}

TEST(AircraftCatalogueTest, SerializedAttributesGiveBackOnlyTheFourStats) {
  AircraftAttributes source{.Durability = 120.0f, .Speed = 250.5f, .Maneuverability = 2.0f, .FirePower = 1.5f,
                            .AircraftBaseManeuver = {.UpwardPitch = 10.0f, .Roll = 30.0f}};
  // Fills the derived field first, so that its absence from the text means it was left out and not
  // merely zero.
  source.ThrustClamp();
  const std::string text = source.Serialize();
  EXPECT_EQ(text.find("thrustClamp"), std::string::npos);
  EXPECT_NE(text.find(R"("AircraftBaseManeuver":{"UpwardPitch":10.0)"), std::string::npos) << text;

  AircraftAttributes target{.Speed = 10.0f, .AircraftBaseManeuver = {.Yaw = 7.0f}};
  // Computes a clamp from Speed 10 beforehand; a value kept from here would fail the last
  // comparison, after Speed becomes 250.5.
  target.ThrustClamp();
  ASSERT_TRUE(target.Deserialize(text));
  EXPECT_EQ(target.Durability, 120.0f);
  EXPECT_EQ(target.Speed, 250.5f);
  EXPECT_EQ(target.Maneuverability, 2.0f);
  EXPECT_EQ(target.FirePower, 1.5f);
  EXPECT_EQ(target.AircraftBaseManeuver.Yaw, 7.0f);  // not copied
  // The text does carry an UpwardPitch of 10, yet reading it back leaves the target's maneuver
  // record alone.
  EXPECT_EQ(target.AircraftBaseManeuver.UpwardPitch, 0.0f);
  EXPECT_EQ(target.ThrustClamp(), source.ThrustClamp());  // follows the new Speed

  // Empty text, a list, a stat of the wrong type and a cut-off object are each refused without
  // touching Speed.
  for (const char* bad : {"", "[1, 2]", R"({"Speed": "fast"})", "{\"Speed\": 1"}) {
    AircraftAttributes kept{.Speed = 10.0f};
    EXPECT_FALSE(kept.Deserialize(bad)) << bad;
    EXPECT_EQ(kept.Speed, 10.0f) << bad;
  }
}

TEST(FloatRangeTest, LerpAndInverseLerpClampToTheRange) {
  const FloatRange range{.Min = 2.0f, .Max = 6.0f};
  struct Case {
    float t, lerp;
  };
  // With Min 2 and length 4, t = 0.5 gives 2 + 4 * 0.5 = 4; -1 and 2 are clamped to 0 and 1 and
  // land on the ends.
  for (const Case& c : {Case{0.5f, 4.0f}, Case{-1.0f, 2.0f}, Case{2.0f, 6.0f}})
    EXPECT_FLOAT_EQ(FloatRange::Lerp(range, c.t), c.lerp) << c.t;
  EXPECT_FLOAT_EQ(FloatRange::InverseLerp(range, 5.0f), 0.75f);
  EXPECT_FLOAT_EQ(FloatRange::InverseLerp(range, 9.0f), 1.0f);
  // Equal ends return 0 before the division, which would otherwise be 0 / 0.
  EXPECT_FLOAT_EQ(FloatRange::InverseLerp(FloatRange{3.0f, 3.0f}, 3.0f), 0.0f);
  EXPECT_FLOAT_EQ(FloatRange::Clamp(1.0f, range), 2.0f);
  EXPECT_FLOAT_EQ(range.RangeLength(), 4.0f);
}

TEST(CatalogueDocumentsTest, AircraftAndLaddersKeepDocumentOrderWithTheirPrices) {
  AircraftData aircrafts;
  // Parsed as OrderedJson because the keys are deliberately out of alphabetical order; an object
  // with sorted keys would put alpha before zeta and cockpit before wings.
  ASSERT_TRUE(aircrafts.LoadFrom(OrderedJson::parse(R"({"Aircrafts": {
      "zeta": {"Name": "Zeta", "purchaseInfo": {"Soft": 500, "DeliverTime": 60},
               "Upgrades": {"wings": [{"Name": "w1", "PurchaseInfo": {"Hard": 3}}], "cockpit": []}},
      "alpha": {"Tier": 2}}})")));
  ASSERT_EQ(aircrafts.Aircrafts().size(), 2u);
  EXPECT_EQ(aircrafts.Aircrafts()[0].Id, "zeta");
  const Aircraft& zeta = aircrafts.Aircrafts()[0];
  EXPECT_EQ(zeta.Name, "Zeta");
  // The aircraft's price is keyed purchaseInfo here and the level's PurchaseInfo; both spellings
  // reach the field.
  EXPECT_EQ(zeta.PurchaseInfo.Soft, 500);
  EXPECT_EQ(zeta.PurchaseInfo.DeliverTime, 60);
  EXPECT_EQ(zeta.Upgrades.begin()->first, "wings");
  EXPECT_EQ(zeta.Upgrades.at("wings")[0].PurchaseInfo.Hard, 3);
  EXPECT_EQ(zeta.Upgrades.at("wings")[0].Name, "w1");
}

}  // namespace
}  // namespace cv
