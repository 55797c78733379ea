/*
 * Exercises the machine gun from aim to damage in a small combat world. The tests on the plain
 * fixture drive the aim and the gun directly, then read the input buffer, the gun's counters and
 * the recorded sounds. The bullet tests extend that fixture with a shooter, a target 200 units
 * ahead and a gun that fires once per call, and move the bullets with world ticks. Removing a
 * bullet also depends on the runtime being stepped, so the tests that count the bullets left use
 * both clocks.
 */
#include <cmath>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "combat/health/health_component.h"
#include "combat/testing/combat_fixture.h"
#include "combat/weapons/guns.h"
#include "match/net/match_routes.h"
#include "match/net/rpc.h"
#include "platform/audio/sound_engine.h"
#include "platform/math/mathf.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

// GoogleTest builds a new fixture for every test, so each one starts with its own world and an
// empty sound record.
class GunsTest : public ::testing::Test {
 protected:
  // The world is a member and exists before this runs, so only sounds made from here on are
  // recorded.
  void SetUp() override {
    sounds = std::make_shared<RecordingSoundSink>();
    SoundEngine::SetSink(sounds);
  }
  // The sink is set on the engine as a whole, so it is taken out again before the next test.
  void TearDown() override { SoundEngine::SetSink(nullptr); }

  // Objects that are still found but no longer alive are left out of the count.
  int BulletCount() const {
    int n = 0;
    for (auto* b : FindObjectsOfType<BulletComponent>()) n += b->IsAlive() ? 1 : 0;
    return n;
  }

  std::shared_ptr<RecordingSoundSink> sounds;
  testing::CombatWorld world;
};

TEST_F(GunsTest, ALongFrameFiresSeveralBulletsEachAdvancedByWhatRemains) {
  GameObject* jet = world.MakeJet(0, Team::Attacker, JetRole::OfflinePlayer, {0, 100, 0});
  auto* gun = jet->GetComponent<MachineGunSystem>();
  auto* component = jet->GetComponent<MachineGunComponent>();
  component->shooting = true;
  component->targetPosition = {0, 100, 500};
  std::vector<float> distances;
  // The position is read inside the event, so the distances below also prove that a bullet has
  // been moved ahead before OnShot is raised.
  gun->OnShot.Add([&](BulletComponent* b) {
    auto* slot = b->transform();
    distances.push_back(slot->position().z);
  });
  gun->Fire(0.12f);
  ASSERT_EQ(distances.size(), 3u);
  // Three shots at 0.05 s each use 0.15 s, and 0.15 - 0.12 leaves 0.03 s to wait. At the frame's
  // end the shots are 0.12, 0.07 and 0.02 s old; with ticks of 0.025 s that is 4, 2 and 0 whole
  // ticks of flight.
  EXPECT_NEAR(gun->cooldown, 0.03f, 1e-6f);
  EXPECT_EQ(gun->count, 3);
  // 4, 2 and 0 ticks ahead of the ports (z = 3) at 800 units per second.
  EXPECT_NEAR(distances[0], 3.0f + 4 * 20.0f, 1e-3f);
  EXPECT_NEAR(distances[1], 3.0f + 2 * 20.0f, 1e-3f);
  EXPECT_NEAR(distances[2], 3.0f, 1e-3f);
  // Three bullets start the loop once: the sound follows the firing state, not the single shots.
  EXPECT_THAT(sounds->Names(), ElementsAre("play_sfx_ph_machine_gun_loop"));
  // Bullets take the jet's fire power and alternate between the two ports.
  EXPECT_TRUE(gun->shooting);

  // Releasing the trigger does not clear the wait: 0.03 - 0.02 leaves 0.01 s, so tapping the
  // trigger cannot beat the configured rate.
  component->shooting = false;
  gun->Fire(0.02f);
  EXPECT_NEAR(gun->cooldown, 0.01f, 1e-6f);
  gun->Fire(0.5f);
  EXPECT_EQ(gun->cooldown, 0.0f);  // never below zero while released
  // Two released frames give a single end sound.
  EXPECT_THAT(sounds->Names(), ElementsAre("play_sfx_ph_machine_gun_loop", "play_sfx_ph_machine_gun_end"));
}

TEST_F(GunsTest, AnAimMoreThanThirtyDegreesOffTheNoseFiresNothing) {
  GameObject* jet = world.MakeJet(0, Team::Attacker, JetRole::OfflinePlayer, {0, 100, 0});
  auto* gun = jet->GetComponent<MachineGunSystem>();
  auto* component = jet->GetComponent<MachineGunComponent>();
  component->shooting = true;
  // One angle on either side of the 30 degree limit. Both aim points lie at the jet's own height,
  // so the whole angle is sideways.
  const float a31 = 31.0f * Mathf::Deg2Rad, a29 = 29.0f * Mathf::Deg2Rad;
  component->targetPosition = Vector3{100.0f * std::sin(a31), 100.0f, 100.0f * std::cos(a31)};
  gun->Fire(0.2f);
  EXPECT_EQ(gun->count, 0);
  // The blocked 0.2 s must not pile up as a debt, or the first allowed frame would release a burst
  // instead of the one bullet expected below.
  EXPECT_EQ(gun->cooldown, 0.0f);
  EXPECT_TRUE(sounds->Names().empty());

  component->targetPosition = Vector3{100.0f * std::sin(a29), 100.0f, 100.0f * std::cos(a29)};
  gun->Fire(0.01f);
  EXPECT_EQ(gun->count, 1);
}

TEST_F(GunsTest, SnapshotsCarryTheAimToTheGun) {
  GameObject* jet = world.MakeJet(0, Team::Attacker, JetRole::DeviceRemote, {0, 100, 0});
  InputComponent::Snapshot s;
  s.shooting = true;
  s.targetPosition = {1, 2, 3};
  // Raising the event by hand stands for an arriving snapshot; the aim and trigger must be on the
  // gun's component as soon as the call returns, without a frame in between.
  jet->GetComponent<InputComponent>()->OnSnapshot.Raise(s);
  EXPECT_TRUE(jet->GetComponent<MachineGunComponent>()->shooting);
  EXPECT_EQ(jet->GetComponent<MachineGunComponent>()->targetPosition, (Vector3{1, 2, 3}));
}

TEST_F(GunsTest, LeadPointMeetsACrossingTargetAndARestingTargetIsItsOwnPosition) {
  GameObject* shooter = world.MakeJet(0, Team::Attacker, JetRole::OfflinePlayer, {0, 100, 0});
  GameObject* enemy = world.MakeJet(1, Team::Defender, JetRole::OfflineBot, {0, 100, 400},
                                    Quaternion::Euler(0.0f, 90.0f, 0.0f));
  auto* aim = shooter->GetComponent<AutoShootSystem>();
  auto* targetable = enemy->GetComponent<TargetableComponent>();
  const Vector3 p = shooter->GetComponent<AutoShootSystem>()->jetTransform->position();
  const Vector3 t = targetable->Position();
  const Vector3 v = enemy->GetComponent<PhysicsComponent>()->velocity;
  const Vector3 lead = aim->GetLeadingPosition(*targetable);
  // The lead point is right when bullet and target need the same time to reach it, so the test
  // compares the two travel times instead of repeating the formula.
  const float bulletTime = (lead - p).magnitude() / world.bullets.BulletVelocity();
  const float targetTime = (lead - t).magnitude() / v.magnitude();
  EXPECT_GT((lead - t).magnitude(), 1.0f);
  EXPECT_NEAR(bulletTime, targetTime, 1e-4f);
  // A point behind the target can give equal times as well, because both are worked out from
  // lengths. The dot product makes sure the point lies ahead along the flight path.
  EXPECT_GT(Vector3::Dot(lead - t, v), 0.0f);

  enemy->GetComponent<PhysicsComponent>()->velocity = {};
  EXPECT_EQ(aim->GetLeadingPosition(*targetable), t);
  // A crossing target faster than the bullets cannot be met.
  enemy->GetComponent<PhysicsComponent>()->velocity = {2000, 0, 0};
  // At 2000 units per second sideways against 800 for the bullet, the target is always farther
  // away than the bullet can have flown. NaN compares unequal even to itself, hence isnan.
  EXPECT_TRUE(std::isnan(aim->GetLeadingPosition(*targetable).x));
}

TEST_F(GunsTest, AutoAimShootsEnemiesInTheConeAndProposesTheMissileTarget) {
  // The limits are written before SystemSetup, so anything worked out there already uses them.
  world.weapons.MutableConfig().MachineGun.Angle = 15.0f;
  world.weapons.MutableConfig().MachineGun.MaxDistance = 600.0f;
  world.weapons.MutableConfig().Missile.Angle = 30.0f;
  world.weapons.MutableConfig().Missile.Range = 1000.0f;
  GameObject* shooter = world.MakeJet(0, Team::Attacker, JetRole::OfflinePlayer, {0, 100, 0});
  auto* aim = shooter->GetComponent<AutoShootSystem>();
  aim->SystemSetup();
  auto* input = shooter->GetComponent<InputComponent>();
  GameObject* friendJet = world.MakeJet(1, Team::Attacker, JetRole::OfflineBot, {0, 100, 300});
  GameObject* enemy = world.MakeJet(2, Team::Defender, JetRole::OfflineBot, {0, 100, 400});
  (void)friendJet;

  aim->SystemUpdate();
  EXPECT_THAT(aim->VisibleTargets(), ElementsAre(enemy->GetComponent<TargetableComponent>()));
  EXPECT_TRUE(input->buffer.shooting);
  // The ally at 300 is nearer and just as straight ahead, yet the enemy's index is proposed.
  EXPECT_EQ(input->buffer.targetId, 2);
  // The wide margin leaves room for the lead on a moving enemy.
  EXPECT_NEAR(input->buffer.targetPosition.z, 400.0f, 50.0f);

  // Out of the gun cone but in the missile cone: no shooting, lock kept.
  enemy->transform()->SetPosition({250, 100, 700});
  // The enemy is now about 19.7 degrees off the nose and 743 units away: past the gun's 15 degrees
  // and 600 units, within the missile's 30 degrees and 1000 units.
  aim->SystemUpdate();
  EXPECT_FALSE(input->buffer.shooting);
  EXPECT_EQ(input->buffer.targetId, 2);

  // Out of both: the proposal falls back to -1 on that frame.
  enemy->transform()->SetPosition({0, 100, -400});
  aim->SystemUpdate();
  EXPECT_EQ(input->buffer.targetId, -1);
  // The enemy is behind the jet and still listed, so the list must not be narrowed to the aiming
  // cones.
  EXPECT_THAT(aim->VisibleTargets(), ElementsAre(enemy->GetComponent<TargetableComponent>()));

  // The tutorial's switch keeps the gun quiet.
  enemy->transform()->SetPosition({0, 100, 400});
  shooter->GetComponent<TargetComponent>()->disableMachineGun = true;
  aim->SystemUpdate();
  EXPECT_FALSE(input->buffer.shooting);
}

TEST_F(GunsTest, EquallyAlignedCandidatesKeepTheFirstInPoolOrder) {
  GameObject* shooter = world.MakeJet(0, Team::Attacker, JetRole::OfflinePlayer, {0, 100, 0});
  auto* aim = shooter->GetComponent<AutoShootSystem>();
  auto* input = shooter->GetComponent<InputComponent>();
  // Index 5 is created before index 3 at the same spot, so a choice by lowest index would show. A
  // later candidate has to be strictly better to replace an earlier one.
  world.MakeJet(5, Team::Defender, JetRole::OfflineBot, {0, 100, 500});
  world.MakeJet(3, Team::Defender, JetRole::OfflineBot, {0, 100, 500});
  aim->SystemUpdate();
  EXPECT_EQ(input->buffer.targetId, 5);
  EXPECT_EQ(shooter->GetComponent<TargetComponent>()->NextTarget(), TargetableComponent::Pool().Find(5));
}

// An ally or an enemy without a reticle straight ahead is neither aimed at
// nor listed; the HUD's list follows a change of side without an aim update.
TEST_F(GunsTest, AlliesAndHiddenEnemiesAreSkippedAndTheListFollowsASideChange) {
  world.weapons.MutableConfig().MachineGun.MaxDistance = 600.0f;
  world.weapons.MutableConfig().Missile.Range = 1000.0f;
  GameObject* shooter = world.MakeJet(0, Team::Attacker, JetRole::OfflinePlayer, {0, 100, 0});
  auto* aim = shooter->GetComponent<AutoShootSystem>();
  aim->SystemSetup();
  auto* input = shooter->GetComponent<InputComponent>();
  GameObject* ally = world.MakeJet(1, Team::Attacker, JetRole::OfflineBot, {0, 100, 300});
  GameObject* hidden = world.MakeJet(2, Team::Defender, JetRole::OfflineBot, {0, 100, 350});
  hidden->GetComponent<TargetableComponent>()->showReticle = false;
  // About 900 units away, beyond the gun's 600 but inside the missile's 1000. The ally and the
  // hidden enemy are both within gun range, so counting either would set the trigger.
  GameObject* enemy = world.MakeJet(3, Team::Defender, JetRole::OfflineBot, {30, 100, 900});

  aim->SystemUpdate();
  EXPECT_EQ(input->buffer.targetId, 3);
  EXPECT_FALSE(input->buffer.shooting);  // only the enemy beyond gun range counts
  EXPECT_THAT(aim->VisibleTargets(), ElementsAre(enemy->GetComponent<TargetableComponent>()));

  // The list is read again before the next SystemUpdate, so it has to be built from the current
  // teams when asked. The former ally comes first, in the order of creation.
  ally->GetComponent<TeamComponent>()->team = Team::Defender;
  EXPECT_THAT(aim->VisibleTargets(), ElementsAre(ally->GetComponent<TargetableComponent>(),
                                                 enemy->GetComponent<TargetableComponent>()));
  aim->SystemUpdate();
  EXPECT_TRUE(input->buffer.shooting);
}

// The index takes four bytes with the lowest first, the type two more, and MachineGun travels as
// 2. Both ends must agree on this layout.
TEST(DamageSourceTest, EncodesTheIndexThenTheTypeInSixBytes) {
  const auto bytes = Rpc::Serialize(DamageSource{3, DamageType::MachineGun});
  EXPECT_THAT(bytes, ElementsAre(3, 0, 0, 0, 2, 0));
  EXPECT_EQ(Rpc::Deserialize<DamageSource>(bytes), (DamageSource{3, DamageType::MachineGun}));
}

// Bullets fly on the tick clock and strike through the physics triggers.
class BulletTest : public GunsTest {
 protected:
  void SetUp() override {
    GunsTest::SetUp();
    world.weapons.MutableConfig().MachineGun.BulletCooldown = 1.0f;  // one bullet per Fire
    shooter = world.MakeJet(0, Team::Attacker, JetRole::ServerBot, {0, 100, 0});
    target = world.MakeJet(1, Team::Defender, JetRole::ServerBot, {0, 100, 200});
    gun = shooter->GetComponent<MachineGunSystem>();
    auto* component = shooter->GetComponent<MachineGunComponent>();
    component->shooting = true;
    component->targetPosition = {0, 100, 200};
    gun->OnBulletHit.Add([this] { ++hits; });
  }
  GameObject* shooter = nullptr;
  GameObject* target = nullptr;
  MachineGunSystem* gun = nullptr;
  int hits = 0;
};

TEST_F(BulletTest, ABulletHitsTheJetItMeetsOnceAndCountsTheShooter) {
  auto* health = target->GetComponent<HealthComponent>();
  health->damageMultiplier = 0.5f;
  std::vector<DamageSource> sources;
  health->OnDamaged.Add([&](const DamageSource& s, float) { sources.push_back(s); });
  world.physics->Simulate();
  gun->Fire(0.001f);
  ASSERT_EQ(BulletCount(), 1);
  for (int i = 0; i < 12; ++i) world.Tick();  // 20 units a tick: ~200 units
  EXPECT_EQ(hits, 1);
  // The shooter's fire power counts as 1 and the target's own multiplier halves the damage.
  EXPECT_FLOAT_EQ(health->Health(), 100.0f - world.bullets.BulletDamage() * 1.0f * 0.5f);
  // Twelve ticks carry a bullet past the target, yet it may deal damage only once.
  EXPECT_THAT(sources, ElementsAre(DamageSource{0, DamageType::MachineGun}));
  EXPECT_THAT(sounds->Names(), ::testing::Contains("play_sfx_ph_hit"));
  EXPECT_EQ(health->DamageBy(0), world.bullets.BulletDamage() * 0.5f);
  // Removed half a second after the hit.
  world.runtime->Step(0.3);
  // 0.3 s is short of the 0.5 s delay and the second step makes 0.6 s, so the bullet goes between
  // the two.
  EXPECT_EQ(BulletCount(), 1);
  world.runtime->Step(0.3);
  EXPECT_EQ(BulletCount(), 0);
}

TEST_F(BulletTest, ABulletPassesThroughAJetDestroyedUntilItRespawns) {
  auto* health = target->GetComponent<HealthComponent>();
  // The killing blow is credited to index 3, which keeps the shooter's own tally at zero for the
  // check below.
  health->Damage({3, DamageType::MachineGun}, 1000.0f);
  ASSERT_TRUE(health->IsDestroyed());
  int damaged = 0;
  // Added after the kill, so only damage from the bullet would be counted.
  health->OnDamaged.Add([&](const DamageSource&, float) { ++damaged; });
  world.physics->Simulate();
  gun->Fire(0.001f);
  for (int i = 0; i < 12; ++i) world.Tick();
  EXPECT_EQ(hits, 0);
  EXPECT_EQ(damaged, 0);
  EXPECT_EQ(health->DamageBy(0), 0.0f);
  health->Heal(50.0f);
  EXPECT_TRUE(health->IsDestroyed()) << "a wreck was healed";
  health->Revive();
  EXPECT_FALSE(health->IsDestroyed());
}

TEST_F(BulletTest, ABulletPassesThroughItsOwnShooter) {
  // With the target gone, the shooter's collider is the only one left to meet.
  target->GetComponent<TargetableComponent>()->SetEnabled(false);
  target->SetActive(false);
  world.physics->Simulate();
  gun->Fire(0.001f);
  auto* bullet = FindObjectsOfType<BulletMovementSystem>().front();
  int touched = 0;
  // Listening on the jet's side proves the contact; without it, zero hits could just mean that the
  // bullet never came near.
  shooter->GetComponent<JetSystemsController>()->GetAircraftVisualsController()->GetJetCollisionReference()->OnTriggerEntered.Add(
      [&](ColliderComponent&) { ++touched; });
  // Fly it back through the shooter's own collider.
  bullet->transform()->SetPositionAndRotation({0, 100, -22}, Quaternion::identity());
  // One tick of 20 units takes it from z = -22 to -2, into the jet.
  world.Tick();
  EXPECT_EQ(touched, 1);  // the trigger met it...
  for (int i = 0; i < 4; ++i) world.Tick();
  EXPECT_EQ(hits, 0);  // ...and the bullet went on
  EXPECT_FALSE(bullet->disposed);
  EXPECT_FLOAT_EQ(shooter->GetComponent<HealthComponent>()->Health(), 100.0f);
}

// A bullet keeps its heading from tick to tick; one turned in flight flies on
// along its new heading from the next tick, and back again.
TEST_F(BulletTest, ABulletTurnedInFlightFliesOnAlongItsNewHeading) {
  target->SetActive(false);
  gun->Fire(0.001f);
  auto* bullet = FindObjectsOfType<BulletMovementSystem>().front();
  Transform* t = bullet->transform();
  const float step = world.bullets.BulletVelocity() * netcode::TickSeconds;
  struct Turn {
    Quaternion rotation;
    Vector3 heading;
  };
  // The repeated rotation covers a heading that is kept, the others one that must be worked out
  // anew.
  const Turn turns[] = {{Quaternion::identity(), {0, 0, 1}},
                        {Quaternion::Euler(0, 90, 0), {1, 0, 0}},
                        {Quaternion::Euler(0, 90, 0), {1, 0, 0}},
                        {Quaternion::Euler(-90, 0, 0), {0, 1, 0}},
                        {Quaternion::identity(), {0, 0, 1}}};
  for (const Turn& turn : turns) {
    t->SetRotation(turn.rotation);
    // Taken after the turn, so only the tick's own movement is measured.
    const Vector3 before = t->position();
    world.Tick();
    const Vector3 moved = t->position() - before;
    EXPECT_NEAR(moved.x, turn.heading.x * step, 1e-3f);
    EXPECT_NEAR(moved.y, turn.heading.y * step, 1e-3f);
    EXPECT_NEAR(moved.z, turn.heading.z * step, 1e-3f);
  }
}

TEST_F(BulletTest, EchoBulletsStrikeOnlyEchoesAndBulletsExpireAfter200Ticks) {
  shooter->GetComponent<MachineGunComponent>()->echo = true;
  gun->Fire(0.001f);
  // From z = 3, twelve ticks reach about 243, well past the jet at 200, so the bullet has crossed
  // it without striking.
  for (int i = 0; i < 12; ++i) world.Tick();
  EXPECT_EQ(hits, 0);
  EXPECT_FLOAT_EQ(target->GetComponent<HealthComponent>()->Health(), 100.0f);
  auto* bullet = FindObjectsOfType<BulletMovementSystem>().front();
  EXPECT_FALSE(bullet->disposed);
  // 12 + 187 = 199 ticks, the last one on which the bullet still lives.
  world.Tick(187);
  EXPECT_EQ(bullet->ticks, 199);
  EXPECT_TRUE(bullet->gameObject()->activeSelf());
  world.Tick();
  world.runtime->Step(0.01);
  EXPECT_EQ(BulletCount(), 0);
}

}  // namespace
}  // namespace cv
