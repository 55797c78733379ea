#pragma once
// A match scene in miniature for tests and benchmarks: the runtime, the
// physics, the clock, authored tuning, a small aircraft catalogue and the
// jet factory.
#include <memory>

#include "combat/data/catalogues.h"
#include "combat/assembly/jet_factory.h"
#include "match/net/clock.h"
#include "match/net/net_time.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"

namespace cv::testing {

class CombatWorld {
 public:
  CombatWorld();
  ~CombatWorld();

  // Level flight of a default aircraft (Speed 300) along +z from `position`.
  GameObject* MakeJet(std::int32_t index, Team team, JetRole role, const Vector3& position = {},
                      const Quaternion& rotation = {});
  // The clock reaching NetTime::tick + d, then the physics step.
  void Tick(std::int32_t d = 1);

  // Order matters: the clock and tuning outlive the jets the runtime holds.
  Clock clock;
  JetMovementData movement{"jetMovement"};
  BasicMoveData basicMove{"basicMove"};
  AdvancedMoveData advancedMove{"advancedMove"};
  JetWeaponData weapons{"jetWeapon"};
  BulletData bullets{"bullet"};
  AircraftPrefabsCollection prefabs;
  MatchCatalogues catalogue;
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<Physics> physics;
  // What the factory was made with; tests add a router or records to a copy.
  JetAssemblyContext context;
  std::unique_ptr<JetFactory> factory;
  std::unique_ptr<GameplayJetDataFactory> dataFactory;
};

}  // namespace cv::testing
