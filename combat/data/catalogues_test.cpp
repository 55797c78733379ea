#include "combat/data/catalogues.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

TEST(CatalogueDocumentsTest, CustomisationCataloguesReadEntriesByIdAndTakeTheKeyAsId) {
  MatchCatalogues catalogues;
  catalogues.decalData.Add({"authored", 1, {}});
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
  EXPECT_EQ(catalogues.decalData.GetByTier(1).size(), 1u);
  ASSERT_EQ(catalogues.paintJobData.GetByTier(1).size(), 2u);
  EXPECT_EQ(catalogues.paintJobData.GetByTier(1)[0].Id, "stripes");
  EXPECT_EQ(catalogues.paintJobData.GetByTier(1)[1].Id, "gold");
  EXPECT_FLOAT_EQ(catalogues.paintJobData.GetById("stripes")->AttributesIncrement.AttackIncrease, 0.2f);
}

TEST(CatalogueDocumentsTest, MisshapenCataloguesAreRefusedAndKeepTheirRecords) {
  for (const char* documents : {R"({"Aircrafts": [1, 2]})", R"({"Aircrafts": {"a": 5}})",
                                R"({"Aircrafts": {"a": {"Upgrades": {"wings": {"Level": 1}}}}})",
                                R"({"Aircrafts": {"a": {"BaseAttributes": {"Speed": "fast"}}}})",
                                R"({"Aircrafts": {"a": {"BaseAttributes": {"AircraftBaseManeuver": 1}}}})"}) {
    SCOPED_TRACE(documents);
    AircraftData aircrafts;
    Aircraft authored;
    authored.Id = "aircraft_a";
    aircrafts.Add(authored);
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
  ASSERT_TRUE(aircrafts.LoadFrom(Json::parse(R"({"Aircrafts": {"jet": {
      "Tier": 2, "PrefabIdentifier": "model",
      "BaseAttributes": {"thrustClamp": 9, "Durability": 100, "Speed": 300, "FirePower": 2,
                         "AircraftBaseManeuver": {"Roll": 90}},
      "Upgrades": {"turbo": [{"AttributesIncrement": {"SpeedIncrease": 20}}, {"Level": 5, "AttributesIncrement": {"SpeedIncrease": 30}}]}}}})")));
  const Aircraft* jet = aircrafts.GetAircraftById("jet");
  ASSERT_NE(jet, nullptr);
  EXPECT_EQ(jet->Tier, 2);
  EXPECT_EQ(jet->PrefabIdentifier, "model");
  EXPECT_FLOAT_EQ(jet->Attributes.thrustClamp, 0.0f);  // derived, never read
  EXPECT_FLOAT_EQ(jet->Attributes.aircraftBaseManeuver.Roll, 90.0f);
  const auto& turbo = jet->Upgrades.at("turbo");
  ASSERT_EQ(turbo.size(), 2u);
  EXPECT_EQ(turbo[0].Level, 1);
  EXPECT_EQ(turbo[1].Level, 5);
  EXPECT_FLOAT_EQ(jet->GetCurrentLevelAttributes({{"turbo", 1}}).Speed, 320.0f);
}

}  // namespace
}  // namespace cv
