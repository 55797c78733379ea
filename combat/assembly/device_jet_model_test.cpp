#include "combat/assembly/device_jet_model.h"

#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "combat/testing/combat_fixture.h"
#include "combat/visuals/aircraft_customization.h"
#include "platform/render/texture.h"

namespace cv {
namespace {

// The body colour a jet's (or a hangar model's) albedo starts from.
Color BodyOf(GameObject& root) {
  auto customizations = root.GetComponentsInChildren<AircraftCustomization>(true);
  if (customizations.empty()) return Color(0, 0, 0, 0);
  auto* albedo = dynamic_cast<Texture2D*>(customizations.front()->OriginalAlbedo().get());
  return albedo ? albedo->GetPixel(5, 5) : Color(0, 0, 0, 0);
}

// A match flies each aircraft in the colours the hangar shows it in: the
// Osprey, whose model slot the match's authored models do not know, as much
// as the Kestrel; a slot with a model of its own keeps it.
TEST(DeviceJetModelTest, AMatchJetHasTheAlbedoOfItsHangarModel) {
  testing::CombatWorld world;
  ExplosionEffectData explosions;
  DeviceJetModel::Register(explosions);
  world.prefabs.fallbackData.gameplayPrefab = DeviceJetModel::Template;
  world.prefabs.aircraftPrefabs.front().gameplayPrefab = DeviceJetModel::Template;
  world.prefabs.aircraftPrefabs.push_back({"plain_model", JetFactory::DefaultModelTemplate, ""});
  for (auto [id, prefab] : {std::pair{"aircraft_b", "osprey_model"}, std::pair{"aircraft_c", "plain_model"}}) {
    Aircraft aircraft = *world.catalogue.aircraftData.GetAircraftById("aircraft_a");
    aircraft.Id = id;
    aircraft.PrefabIdentifier = prefab;
    world.catalogue.aircraftData.Add(aircraft);
  }
  DeviceJetModel::UseMatchModels(world.prefabs, world.catalogue.aircraftData);

  EXPECT_EQ(world.prefabs.GetAircraftTypeById("plain_model").gameplayPrefab, JetFactory::DefaultModelTemplate);
  for (auto [id, prefab] : {std::pair{"aircraft_a", "jet_model"}, std::pair{"aircraft_b", "osprey_model"}}) {
    EXPECT_EQ(world.prefabs.GetAircraftTypeById(prefab).gameplayPrefab, DeviceJetModel::MatchTemplateOf(prefab));
    JetSpec spec;
    spec.data = world.dataFactory->CreateGameplayJetData(id, {}, {}, "");
    GameObject* jet = world.factory->CreateJet(spec);
    ASSERT_NE(jet, nullptr) << id;
    GameObject* hangar = GameObject::Create("Hangar");
    DeviceJetModel::BuildPresentation(*hangar, prefab);
    const Color body = DeviceJetModel::LookOf(prefab).body;
    for (const Color& shown : {BodyOf(*jet), BodyOf(*hangar)}) {
      EXPECT_NEAR(shown.r, body.r, 0.01f) << id;
      EXPECT_NEAR(shown.g, body.g, 0.01f) << id;
      EXPECT_NEAR(shown.b, body.b, 0.01f) << id;
    }
  }
  // The two looks differ, or the test shows nothing.
  EXPECT_GT(std::abs(DeviceJetModel::LookOf("osprey_model").body.b - DeviceJetModel::LookOf("jet_model").body.b), 0.1f);
}

}  // namespace
}  // namespace cv
