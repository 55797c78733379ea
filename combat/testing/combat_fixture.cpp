/*
 * Builds a small world that tests can put jets into and advance by hand. The constructor sets up
 * the runtime and physics, then the templates and one aircraft, and last the factories that depend
 * on them. MakeJet turns that aircraft into a placed jet, and Tick moves network time, the clock
 * and physics forward together. Network time is global, so it is reset at both ends to keep one
 * test from leaking into the next.
 */
#include "combat/testing/combat_fixture.h"

#include "platform/scene/templates.h"

namespace cv::testing {

CombatWorld::CombatWorld() {
  NetTime::Reset();
  runtime = std::make_unique<Runtime>();
  physics = std::make_unique<Physics>();
  JetFactory::ConfigureLayers(*physics);
  weapons.bulletPrefab = JetFactory::DefaultBulletTemplate;
  JetFactory::RegisterTemplates(&bullets);

  prefabs.fallbackData = {"fallback", JetFactory::DefaultModelTemplate, ""};
  prefabs.aircraftPrefabs.push_back({"jet_model", JetFactory::DefaultModelTemplate, ""});
  prefabs.Initialize();
  Aircraft aircraft;
  aircraft.Id = "aircraft_a";
  aircraft.PrefabIdentifier = "jet_model";
  aircraft.BaseAttributes.Durability = 100.0f;
  aircraft.BaseAttributes.Speed = 300.0f;
  aircraft.BaseAttributes.Maneuverability = 1.0f;
  aircraft.BaseAttributes.FirePower = 1.0f;
  catalogue.aircraftData.Add(aircraft);
  dataFactory = std::make_unique<GameplayJetDataFactory>(prefabs, catalogue);

  context.clock = &clock;
  context.jetMovementData = &movement;
  context.basicMoveData = &basicMove;
  context.advancedMoveData = &advancedMove;
  context.jetWeaponData = &weapons;
  context.bulletData = &bullets;
  factory = std::make_unique<JetFactory>(context);
}

// Physics and the runtime go first, while the factories, tuning and clock, which are members,
// still exist.
CombatWorld::~CombatWorld() {
  physics.reset();
  runtime.reset();
  NetTime::Reset();
}

// The index doubles as the target id, so jets in one world need different indices.
GameObject* CombatWorld::MakeJet(std::int32_t index, Team team, JetRole role, const Vector3& position,
                                 const Quaternion& rotation) {
  JetSpec jetSpec;
  jetSpec.jetIndex = index;
  jetSpec.team = team;
  jetSpec.targetId = index;
  jetSpec.role = role;
  jetSpec.data = dataFactory->CreateGameplayJetData("aircraft_a", {}, {}, "");
  GameObject* jet = factory->CreateJet(jetSpec);
  jet->transform()->SetPositionAndRotation(position, rotation);
  // Reset follows the placement, so it runs with the jet already at its starting pose.
  jet->GetComponent<JetPhysicsSystem>()->Reset();
  return jet;
}

void CombatWorld::Tick(std::int32_t d) {
  // The tick advances before the event, so listeners that read NetTime see the new value. Tick(5)
  // raises one event with 5 and still runs a single physics step.
  NetTime::tick += d;
  clock.OnTick.Raise(d);
  physics->Simulate();
}

}  // namespace cv::testing
