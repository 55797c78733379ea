/*
 * Runs a factory-built jet in a simulated world and checks its crashes, respawn count-down, and
 * Kill and Revive. The fixture records destructions and revive permissions through the health
 * component's events, so the tests observe what a match controller could. Contacts come from
 * Touch, which adds an obstacle and runs one physics simulation, while the count-down moves when a
 * test steps the runtime.
 */
#include "combat/health/jet_health_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "combat/health/enhancement_component.h"
#include "combat/health/jet_enhancement_system.h"
#include "combat/testing/combat_fixture.h"
#include "combat/weapons/jet_missile_system.h"
#include "platform/physics/physics_layers.h"

namespace cv {
namespace {

class JetHealthSystemTest : public ::testing::Test {
 protected:
  // The jet starts with two lives, so one destruction leaves a life and starts the count-down. Its
  // jet index and target id are both 3, which the tests use to check damage credit and the target
  // pool.
  void SetUp() override {
    healthData.MutableConfig().TimeToRespawn = 5.0f;
    JetAssemblyContext context;
    context.clock = &world.clock;
    context.jetMovementData = &world.movement;
    context.basicMoveData = &world.basicMove;
    context.advancedMoveData = &world.advancedMove;
    context.jetWeaponData = &world.weapons;
    context.bulletData = &world.bullets;
    context.lives = 2;
    context.combat.jetHealthData = &healthData;
    context.combat.enhancementData = &catalogue;
    // The 0.5 becomes the health component's damage multiplier once the enhancement is applied.
    catalogue.Load({{"shield_half", 10, 10, 0.5f, "defense", 1}});
    factory = std::make_unique<JetFactory>(context);
    JetSpec jetSpec;
    jetSpec.jetIndex = 3;
    jetSpec.team = Team::Attacker;
    jetSpec.targetId = 3;
    jetSpec.role = JetRole::ServerBot;
    jetSpec.data = world.dataFactory->CreateGameplayJetData("aircraft_a", {}, {}, "");
    jet = factory->CreateJet(jetSpec);
    jet->GetComponent<JetPhysicsSystem>()->Reset();
    // Keeps the bot from firing by itself during the stepped tests.
    jet->GetComponent<AutoShootSystem>()->SetEnabled(false);
    health = jet->GetComponent<HealthComponent>();
    system = jet->GetComponent<JetHealthSystem>();
    health->OnDestroyed.Add([this](const DamageSource& s) { destroyedBy.push_back(s); });
    health->OnReviveAllowed.Add([this] { ++reviveAllowed; });
  }

  // Something on `layer` flying into the jet's model.
  void Touch(int layer) {
    GameObject* thing = GameObject::Create("Thing");
    // The layer is set before the collider exists, so the physics never sees the box on another
    // layer. The box stays in the world, so later touches add to it.
    thing->SetLayer(layer);
    thing->AddComponent<BoxCollider>()->SetSize({50, 50, 50});
    world.physics->Simulate();
  }

  testing::CombatWorld world;
  // The context points at this data and the catalogue. Being declared before the factory, both are
  // destroyed after it.
  JetHealthData healthData{"jetHealth"};
  EnhancementData catalogue;
  std::unique_ptr<JetFactory> factory;
  GameObject* jet = nullptr;
  HealthComponent* health = nullptr;
  JetHealthSystem* system = nullptr;
  std::vector<DamageSource> destroyedBy;
  int reviveAllowed = 0;
};

TEST_F(JetHealthSystemTest, ACrashDestroysTheJetEvenUnderADefenceEnhancement) {
  auto* enhancements = jet->GetComponent<EnhancementComponent>();
  enhancements->AddConsumable("shield_half", 1);
  jet->GetComponent<JetEnhancementSystem>()->TryToApplyEnhancement("shield_half");
  ASSERT_FLOAT_EQ(health->damageMultiplier, 0.5f);
  // With the multiplier applied, the crash would deal 9999 × 0.5 = 4999.5 and leave 1000.5 health.
  // Destruction here proves the multiplier was skipped.
  health->Initialize(6000.0f, 2);  // more than half the nominal crash damage

  Touch(PhysicsLayer::Default);
  ASSERT_EQ(destroyedBy.size(), 1u);
  EXPECT_EQ(destroyedBy[0].jetIndex, 3) << "credited to the jet itself";
  EXPECT_EQ(destroyedBy[0].damageType, DamageType::None);
  EXPECT_LE(health->Health(), 0.0f);
  EXPECT_EQ(health->Lives(), 1);
}

TEST_F(JetHealthSystemTest, ACrashIntoTheGroundDealsItsNominalDamage) {
  std::vector<float> amounts;
  health->OnDamaged.Add([&](const DamageSource&, float a) { amounts.push_back(a); });
  Touch(PhysicsLayer::Water);
  // One entry means one damage event per contact. The amount is reported whole, not cut to the 100
  // health the jet had.
  EXPECT_EQ(amounts, std::vector<float>{9999.0f});
}

TEST_F(JetHealthSystemTest, BulletsAndMissilesNeverCountAsACrash) {
  Touch(PhysicsLayer::Bullet);
  Touch(PhysicsLayer::Missile);
  EXPECT_TRUE(destroyedBy.empty());
  EXPECT_FLOAT_EQ(health->Health(), 100.0f);
}

TEST_F(JetHealthSystemTest, TheCountDownAllowsARevivalOnceTheFrameTimesReachTheRespawnTime) {
  health->DamageInternal({1, DamageType::Missile}, 200);
  EXPECT_TRUE(health->reviving);
  EXPECT_FLOAT_EQ(health->cooldown, 5.0f);
  // 19 × 0.25 = 4.75 s, one frame short of the 5 s. Quarter seconds are exact in binary, so
  // rounding cannot move the result by a frame.
  for (int i = 0; i < 19; ++i) world.runtime->Step(0.25);
  EXPECT_EQ(reviveAllowed, 0);
  world.runtime->Step(0.25);  // 5.0 s in all
  EXPECT_EQ(reviveAllowed, 1);
  EXPECT_FALSE(health->reviving);
  // A further frame must not grant permission twice: the count-down stops once reviving is
  // cleared.
  world.runtime->Step(0.25);
  EXPECT_EQ(reviveAllowed, 1);
}

TEST_F(JetHealthSystemTest, TheLastLifeStartsNoCountDown) {
  health->Initialize(100, 1);
  health->DamageInternal({1, DamageType::Missile}, 200);
  EXPECT_EQ(health->Lives(), 0);
  EXPECT_FALSE(health->reviving);
  // 7.5 s, well past the respawn time, so a count-down started by mistake would show.
  for (int i = 0; i < 30; ++i) world.runtime->Step(0.25);
  EXPECT_EQ(reviveAllowed, 0);
}

TEST_F(JetHealthSystemTest, KillSilencesTheJetAndReviveBringsItBack) {
  auto* targetable = jet->GetComponent<TargetableComponent>();
  auto* model = jet->GetComponent<JetSystemsController>()->GetAircraftVisualsController()->GetJetTransform();
  // Takes one of the two lives, so the final check for 1 shows that Revive neither spends nor
  // returns a life.
  health->DamageInternal({1, DamageType::Missile}, 200);
  system->Kill();
  EXPECT_TRUE(jet->GetComponent<PhysicsComponent>()->paused);
  EXPECT_FALSE(targetable->enabled());
  EXPECT_EQ(TargetableComponent::Pool().Find(3), nullptr);
  EXPECT_FALSE(jet->GetComponent<JetMissileSystem>()->enabled());
  EXPECT_FALSE(jet->GetComponent<MachineGunSystem>()->enabled());
  EXPECT_FALSE(jet->GetComponent<JetEnhancementSystem>()->enabled());
  EXPECT_FALSE(model->gameObject()->activeSelf());

  // No time has passed since the destruction: Revive itself does not wait for permission.
  system->Revive();
  EXPECT_FALSE(jet->GetComponent<PhysicsComponent>()->paused);
  EXPECT_EQ(TargetableComponent::Pool().Find(3), targetable);
  EXPECT_TRUE(jet->GetComponent<JetMissileSystem>()->enabled());
  EXPECT_TRUE(model->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(health->Health(), 100.0f);
  EXPECT_EQ(health->Lives(), 1);
  EXPECT_GT(jet->GetComponent<PhysicsComponent>()->velocity.magnitude(), 0.0f);
}

TEST_F(JetHealthSystemTest, ADisabledSystemDetectsNoCrash) {
  // Disabling removes both the trigger and the auto-destruct handlers, so the contact reaches
  // nobody.
  system->SetEnabled(false);
  Touch(PhysicsLayer::Default);
  EXPECT_TRUE(destroyedBy.empty());
}

}  // namespace
}  // namespace cv
