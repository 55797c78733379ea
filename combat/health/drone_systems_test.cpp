/*
 * Drives a drone through its health component and watches the explosions, the destroyed event and
 * the disabled state. The fixture gives the drone 50 health and registers a template whose copies
 * are counted, so each test can compare hits with explosions.
 */
#include "combat/health/drone_systems.h"

#include <gtest/gtest.h>

#include "combat/jets/targeting.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

// Global because the copies are made inside Templates, out of the fixture's reach; SetUp zeroes it
// so that counts do not carry over between tests.
int gExplosions = 0;

// Counts the copies made of the explosion template.
class Boom : public Component {
 public:
  Boom() = default;
  // Only copying counts; building the template itself goes through the default constructor and
  // leaves the counter alone.
  Boom(const Boom& other) : Component(other) { ++gExplosions; }
};

class DroneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gExplosions = 0;
    Templates::Register("Boom", [](GameObject& root) { root.AddComponent<Boom>(); });
    drone = GameObject::Create("Drone");
    health = drone->AddComponent<HealthComponent>();
    drone->AddComponent<TargetableComponent>();
    system = drone->AddComponent<DroneHealthSystem>();
    // Must precede Setup, which reads it once to fill the health.
    system->startingHealth = 50;
    explosions.jetExplosionPrefab = "Boom";
    system->explosionEffectData = &explosions;
    system->Setup();
    system->OnDroneDestroyed.Add([this] { ++destroyed; });
  }
  int Explosions() const { return gExplosions; }

  Runtime runtime;
  ExplosionEffectData explosions;
  GameObject* drone = nullptr;
  HealthComponent* health = nullptr;
  DroneHealthSystem* system = nullptr;
  int destroyed = 0;
};

TEST_F(DroneTest, ABigHitExplodesEvenWhenTheDroneSurvives) {
  health->Damage({0, DamageType::MachineGun}, 20);
  EXPECT_EQ(Explosions(), 0);
  // 50 - 20 - 21 leaves 9 health, so this explosion comes from the size of the hit alone.
  health->Damage({0, DamageType::MachineGun}, 21);
  EXPECT_EQ(Explosions(), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_FALSE(system->IsDisabled());
}

TEST_F(DroneTest, DestructionDisablesAndRespawnRestores) {
  health->Damage({0, DamageType::MachineGun}, 10);
  // 50 - 10 - 45 ends below zero, so destruction does not depend on landing exactly on zero.
  health->Damage({0, DamageType::MachineGun}, 45);
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(system->IsDisabled());
  EXPECT_FALSE(drone->activeSelf());
  EXPECT_FALSE(drone->GetComponent<TargetableComponent>()->enabled());
  system->RespawnDrone();
  EXPECT_TRUE(drone->activeSelf());
  EXPECT_FALSE(system->IsDisabled());
  EXPECT_FLOAT_EQ(health->Health(), 50);
}

TEST_F(DroneTest, ADisabledDroneIgnoresHitsUntilItRespawns) {
  health->Damage({0, DamageType::MachineGun}, 50);
  ASSERT_EQ(destroyed, 1);
  // Read after the kill, which has already added an explosion of its own.
  const int explosions = Explosions();
  health->Damage({0, DamageType::MachineGun}, 30);  // a late hit on the wreck
  EXPECT_EQ(Explosions(), explosions);
  system->RespawnDrone();
  health->Damage({0, DamageType::MachineGun}, 50);
  EXPECT_EQ(destroyed, 2) << "listens again after the respawn";
}

// The health component is freed before the system; the system must have let
// go of its event by then (seen under ASan).
TEST_F(DroneTest, DestroyingTheDroneIsClean) {
  Destroy(drone);
  runtime.Step(0.1);
  drone = nullptr;
}

}  // namespace
}  // namespace cv
