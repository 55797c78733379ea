/*
 * Checks missiles in two layers: first the arithmetic of MissileGuidance on a bare State, then
 * whole missiles fired by jets in a test world. For the second layer SetUp fills the tuning data,
 * MakeJet builds jets from it, Lock gives a shooter its target and Fire sends a launch request and
 * returns the new missile. Tests then let time pass with world.Tick, or call the missile's
 * HandleTick directly where the exact tick count matters, and read the outcome from component
 * fields and events. NetTime::tick is set by hand where reload or lateness depends on it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "combat/assembly/jet_combat_systems.h"
#include "combat/assembly/missile_template.h"
#include "combat/health/health_component.h"
#include "combat/testing/combat_fixture.h"
#include "combat/weapons/jet_flare_system.h"
#include "combat/weapons/jet_missile_system.h"
#include "combat/weapons/missile_guidance.h"
#include "combat/weapons/missile_movement_system.h"

namespace cv {
namespace {

using Outcome = MissileGuidance::Outcome;

// --- flight arithmetic -------------------------------------------------------

MissileGuidance::Params Params() { return {0.5f, 60.0f, 0.3f, 300.0f}; }

// Step raises the tick count before testing it, so the loop covers ticks 1 to 15 and the call
// after it is the first to look at the target. With the target dead astern, looking too early
// would show at once as LostTarget.
TEST(MissileGuidanceTest, DoesNotTurnBeforeItsSixteenthTick) {
  MissileGuidance::State s;
  s.speed = 100;
  const Vector3 behind{0, 0, -500};
  for (int i = 1; i < MissileGuidance::FollowTick; ++i) {
    ASSERT_EQ(MissileGuidance::Step(s, Params(), &behind), Outcome::Flying) << "tick " << i;
    ASSERT_EQ(s.forward, Vector3::forward());
  }
  // Tick 16: the target is 180° off the nose, beyond MissAngle: lost.
  EXPECT_EQ(MissileGuidance::Step(s, Params(), &behind), Outcome::LostTarget);
}

TEST(MissileGuidanceTest, TurnsTowardsATargetInsideTheMissAngle) {
  MissileGuidance::State s;
  // Step counts this up to 17, so the first call already homes. 45° is inside the 60° MissAngle of
  // Params().
  s.ticks = MissileGuidance::FollowTick;
  const Vector3 right{100, 0, 100};  // 45° off the nose
  EXPECT_EQ(MissileGuidance::Step(s, Params(), &right), Outcome::Flying);
  // Lerp by 0.025 / 0.3 towards the target, renormalised.
  const Vector3 expected = Vector3::Lerp(Vector3::forward(), right.normalized(), 0.025f / 0.3f).normalized();
  // The lerp factor is 0.025 / 0.3, about 0.083, so one tick turns the nose by roughly 3.5° of the
  // 45°.
  EXPECT_NEAR(s.forward.x, expected.x, 1e-6f);
  EXPECT_NEAR(s.forward.z, expected.z, 1e-6f);
  // Without renormalising, the lerped direction would be about 0.977 long and the missile would
  // cover less ground than its speed says.
  EXPECT_NEAR(s.forward.magnitude(), 1.0f, 1e-6f);
}

TEST(MissileGuidanceTest, AcceleratesToItsTargetSpeedAndMovesByTheTick) {
  MissileGuidance::State s;
  s.speed = 250;
  MissileGuidance::Step(s, Params(), nullptr);
  EXPECT_FLOAT_EQ(s.speed, 265);  // + 300 × 0.025 / 0.5
  // The speed rises before the move, so the first tick covers 265 × 0.025 = 6.625 units and not
  // the 6.25 of the starting speed.
  EXPECT_FLOAT_EQ(s.position.z, 265 * 0.025f);
  // From 265 the speed goes to 280, 295 and then 300, where it is held; the remaining steps must
  // not push it further.
  for (int i = 0; i < 10; ++i) MissileGuidance::Step(s, Params(), nullptr);
  EXPECT_FLOAT_EQ(s.speed, 300) << "clamped at the target speed";
}

TEST(MissileGuidanceTest, ExpiresWhereItIsAtTick600) {
  MissileGuidance::State s;
  // One step short of expiry: the call below raises the count to exactly 600.
  s.ticks = MissileGuidance::ExpirationTick - 1;
  s.speed = 300;
  s.position = {1, 2, 3};
  EXPECT_EQ(MissileGuidance::Step(s, Params(), nullptr), Outcome::Expired);
  // Expiry returns before the move; a normal step at speed 300 would have added 7.5 to z.
  EXPECT_EQ(s.position, (Vector3{1, 2, 3}));
}

TEST(MissileGuidanceTest, ReloadTicksTruncateInSinglePrecision) {
  struct Case {
    float seconds;
    std::int32_t ticks;
  };
  // 0.0375 s is 1.5 ticks and must give 1, which tells truncation from rounding up to 2.
  for (Case c : {Case{1.0f, 40}, Case{0.5f, 20}, Case{3.0f, 120}, Case{0.0375f, 1}, Case{0.0f, 0}})
    EXPECT_EQ(MissileGuidance::ReloadTicks(c.seconds), c.ticks) << c.seconds;
}

TEST(MissileGuidanceTest, FlareDeflectsUpToItsMaxDistance) {
  // The limit itself still counts: exactly 300 deflects, and the next case lies just beyond it.
  EXPECT_TRUE(MissileGuidance::FlareDeflects({0, 0, 0}, {0, 0, 300}, 300));
  EXPECT_FALSE(MissileGuidance::FlareDeflects({0, 0, 0}, {0, 0, 300.1f}, 300));
}

// --- missiles in a match -----------------------------------------------------

class MissileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    weapons().missilePrefab = MissileTemplate::DefaultName;
    weapons().MutableConfig().Missile.TimeToLock = 0.5f;  // 20 ticks
    // One second is 40 ticks, the reload that the launch tests below wait for.
    missileData.MutableConfig().Default.ReloadDelay = 1.0f;
    flareData.MutableConfig().Cooldown = 2.0f;
    flareData.MutableConfig().MaxDistance = 300.0f;
    MissileTemplate::Register(MissileTemplate::DefaultName, &flareData);
    MissileTemplate::ConfigureLayers(*world.physics);

    // The context carries pointers to the data above and in world, so tests share one set of
    // tuning values among all their jets.
    JetAssemblyContext context;
    context.clock = &world.clock;
    context.jetMovementData = &world.movement;
    context.basicMoveData = &world.basicMove;
    context.advancedMoveData = &world.advancedMove;
    context.jetWeaponData = &world.weapons;
    context.bulletData = &world.bullets;
    context.combat.missileData = &missileData;
    context.combat.flareData = &flareData;
    context.combat.jetHealthData = &healthData;
    factory = std::make_unique<JetFactory>(context);
  }

  JetWeaponData& weapons() { return world.weapons; }

  GameObject* MakeJet(int index, Team team, const Vector3& at, const Quaternion& rotation = {}) {
    JetSpec jetSpec;
    jetSpec.jetIndex = index;
    jetSpec.team = team;
    jetSpec.targetId = index;
    jetSpec.role = JetRole::ServerBot;
    jetSpec.data = world.dataFactory->CreateGameplayJetData("aircraft_a", {}, {}, "");
    GameObject* jet = factory->CreateJet(jetSpec);
    jet->transform()->SetPositionAndRotation(at, rotation);
    jet->GetComponent<JetPhysicsSystem>()->Reset();
    // Missiles only: no gun or auto-aim in the way.
    jet->GetComponent<AutoShootSystem>()->SetEnabled(false);
    jet->GetComponent<MachineGunSystem>()->SetEnabled(false);
    // The tests choose a case by index: slot 0 is loaded, slot 1 has ammo but a type the missile
    // data does not know, and slot 2 has a known type but no ammo.
    jet->GetComponent<MissileReloadComponent>()->slots = {{"missile_default", 3}, {"missile_none", 1}, {"missile_fast", 0}};
    return jet;
  }

  // Holds `target` as the shooter's lock for `seconds`.
  void Lock(GameObject* shooter, GameObject* target, float seconds) {
    // The lock time is written directly, so a test can put it just below or exactly at TimeToLock
    // without ticking.
    auto* lock = shooter->GetComponent<TargetComponent>();
    lock->SetCurrentTarget(target->GetComponent<TargetableComponent>());
    lock->timeLocking = seconds;
  }

  // Returns null when nothing was launched. The missile is caught through OnShot, which is raised
  // inside HandleShootMissile, so fired is set by the time that call returns.
  MissileComponent* Fire(GameObject* shooter, int slot = 0) {
    MissileComponent* fired = nullptr;
    auto* system = shooter->GetComponent<JetMissileSystem>();
    EventToken t = system->OnShot.Add([&](MissileComponent* m, std::int32_t) { fired = m; });
    system->HandleShootMissile(slot, 0, NetTime::tick, 0);
    // The handler refers to a local variable, so it must be removed before Fire returns; a later
    // launch would otherwise write to a dead variable.
    system->OnShot.Remove(t);
    return fired;
  }

  testing::CombatWorld world;
  MissileData missileData{"missiles"};
  FlareData flareData{"flares"};
  JetHealthData healthData{"jetHealth"};
  // Declared last and so destroyed first, while the data its context points to still exists.
  std::unique_ptr<JetFactory> factory;
};

TEST_F(MissileTest, AMissileHomesOnlyOnATargetHeldForTimeToLock) {
  GameObject* shooter = MakeJet(0, Team::Attacker, {0, 0, 0});
  GameObject* target = MakeJet(1, Team::Defender, {0, 0, 400});
  auto* targetable = target->GetComponent<TargetableComponent>();

  // 0.475 s is 19 ticks, one short of the 20 that TimeToLock asks for, so the missile must leave
  // without a target.
  Lock(shooter, target, 0.475f);
  MissileComponent* straight = Fire(shooter);
  ASSERT_NE(straight, nullptr);
  EXPECT_EQ(straight->Target(), nullptr);
  // The target's own list has to stay empty too, since it feeds the warnings of a jet under fire.
  EXPECT_TRUE(targetable->missiles.empty());

  world.Tick(40);  // reloaded
  // Exactly TimeToLock is enough: the limit is inclusive.
  Lock(shooter, target, 0.5f);
  MissileComponent* homing = Fire(shooter);
  ASSERT_NE(homing, nullptr);
  EXPECT_EQ(homing->Target(), targetable);
  EXPECT_THAT(targetable->missiles, ::testing::ElementsAre(homing));
  EXPECT_EQ(homing->Shooter.Get(), shooter);
  EXPECT_EQ(homing->GetComponent<TeamComponent>()->team, Team::Attacker);
  // A missile starts at the speed of its jet, and the guidance accelerates it from there.
  EXPECT_FLOAT_EQ(homing->speed, shooter->GetComponent<PhysicsComponent>()->velocity.magnitude());
}

TEST_F(MissileTest, AChargeIsReadyAgainFortyTicksAfterALaunchWithAOneSecondReload) {
  GameObject* shooter = MakeJet(0, Team::Attacker, {0, 0, 0});
  auto* reload = shooter->GetComponent<MissileReloadComponent>();
  NetTime::tick = 100;
  ASSERT_NE(Fire(shooter), nullptr);
  EXPECT_EQ(reload->charges[0].startTick, 100);
  // The launch tick plus the reload: 100 + 40 = 140.
  EXPECT_EQ(reload->charges[0].readyTick, 140);
  EXPECT_EQ(reload->slots[0].ammo, 2);
  // GetReadyCharge compares readyTick <= tick, so 139 is refused and 140 is accepted.
  NetTime::tick = 139;
  EXPECT_EQ(Fire(shooter), nullptr) << "still reloading";
  NetTime::tick = 140;
  EXPECT_NE(Fire(shooter), nullptr);
}

TEST_F(MissileTest, RequestsThatCannotBeMetFireNothing) {
  GameObject* shooter = MakeJet(0, Team::Attacker, {0, 0, 0});
  auto* reload = shooter->GetComponent<MissileReloadComponent>();
  int shots = 0;
  reload->OnShot.Add([&](const std::string&) { ++shots; });
  // With three slots, -1 and 3 lie just outside either end. No request launches anything, so the
  // charge stays ready throughout and each refusal comes from the slot, not from reloading.
  for (int slot : {-1, 3, 1 /* unknown type */, 2 /* empty */}) EXPECT_EQ(Fire(shooter, slot), nullptr) << slot;
  EXPECT_EQ(shots, 0);
  EXPECT_EQ(reload->charges[0].readyTick, 0) << "no charge used";
  // The unknown type is refused before Shoot takes ammo, so its one missile is still there.
  EXPECT_EQ(reload->slots[1].ammo, 1);
}

TEST_F(MissileTest, InfiniteSlotsNeverEmpty) {
  GameObject* shooter = MakeJet(0, Team::Attacker, {0, 0, 0});
  auto* reload = shooter->GetComponent<MissileReloadComponent>();
  reload->slots[2].infinite = true;
  ASSERT_NE(Fire(shooter, 2), nullptr);
  // The slot starts at 0 and Shoot clamps 0 - 1 back to 0, while Empty() looks at infinite first.
  EXPECT_EQ(reload->slots[2].ammo, 0);
  EXPECT_FALSE(reload->slots[2].Empty());
}

TEST_F(MissileTest, AHitDealsTheMissileDamageToTheTarget) {
  GameObject* shooter = MakeJet(0, Team::Attacker, {0, 0, 0});
  GameObject* target = MakeJet(1, Team::Defender, {0, 0, 150});
  target->GetComponent<PhysicsComponent>()->paused = true;  // hold still
  auto* health = target->GetComponent<HealthComponent>();
  health->damageMultiplier = 0.5f;
  int hits = 0;
  shooter->GetComponent<JetMissileSystem>()->OnHit.Add([&] { ++hits; });
  // Has to come before Fire: the factor scales missiles as they are launched.
  shooter->GetComponent<JetMissileSystem>()->ApplyDamageMultiplier(2.0f);
  Lock(shooter, target, 1.0f);
  MissileComponent* missile = Fire(shooter);
  ASSERT_NE(missile, nullptr);
  auto* movement = missile->GetComponent<MissileMovementSystem>();
  // Stops at the first contact; the bound of 60 ticks, 1.5 s, keeps a missile that never hits from
  // looping forever.
  for (int i = 0; i < 60 && !movement->hit; ++i) world.Tick();
  ASSERT_TRUE(movement->hit);
  // The missile raises its own OnHit, and the shooter's system passes it on once.
  EXPECT_EQ(hits, 1);
  // Damage 50 × fire power 1 × attack 2 × the target's 0.5.
  EXPECT_FLOAT_EQ(health->DamageBy(0), 50.0f);
  // A hit goes on into Collide, so the missile has exploded as well.
  EXPECT_TRUE(movement->disposed);
}

TEST_F(MissileTest, AMissilePassesThroughAJetDestroyedUntilItRespawns) {
  GameObject* shooter = MakeJet(0, Team::Attacker, {0, 0, 0});
  GameObject* target = MakeJet(1, Team::Defender, {0, 0, 150});
  target->GetComponent<PhysicsComponent>()->paused = true;
  auto* health = target->GetComponent<HealthComponent>();
  // Jet 3 does the destroying, so any damage credited to jet 0 further down could only come from
  // the missile.
  health->Damage({3, DamageType::MachineGun}, 1000.0f);
  ASSERT_TRUE(health->IsDestroyed());
  int damaged = 0;
  // Added after the destroying damage, so that damage is not counted.
  health->OnDamaged.Add([&](const DamageSource&, float) { ++damaged; });
  MissileComponent* missile = Fire(shooter);
  ASSERT_NE(missile, nullptr);
  auto* movement = missile->GetComponent<MissileMovementSystem>();
  // The missile has no lock and flies straight along z through the target. As hit must stay false,
  // all 60 ticks are run.
  for (int i = 0; i < 60 && !movement->hit; ++i) world.Tick();
  EXPECT_FALSE(movement->hit);
  EXPECT_EQ(damaged, 0);
  EXPECT_EQ(health->DamageBy(0), 0.0f);
}

TEST_F(MissileTest, AMissilePassesThroughItsOwnShooter) {
  GameObject* shooter = MakeJet(0, Team::Attacker, {0, 0, 0});
  MissileComponent* missile = Fire(shooter);
  ASSERT_NE(missile, nullptr);
  world.Tick();  // starts inside the shooter's collider
  auto* movement = missile->GetComponent<MissileMovementSystem>();
  // The shooter check returns before hit is set, so the missile can still strike another jet
  // later.
  EXPECT_FALSE(movement->hit);
  EXPECT_FALSE(movement->disposed);
  EXPECT_FLOAT_EQ(shooter->GetComponent<HealthComponent>()->Health(), 100.0f);
}

TEST_F(MissileTest, AMissileWithoutAShooterCreditsNobody) {
  GameObject* shooter = MakeJet(0, Team::Attacker, {0, 0, 0});
  GameObject* target = MakeJet(1, Team::Defender, {0, 0, 150});
  target->GetComponent<PhysicsComponent>()->paused = true;
  auto* health = target->GetComponent<HealthComponent>();
  // Low enough for a single missile to destroy the jet, which makes OnDestroyed report the source.
  health->health = 10.0f;
  std::vector<DamageSource> destroyedBy;
  health->OnDestroyed.Add([&](const DamageSource& s) { destroyedBy.push_back(s); });
  MissileComponent* missile = Fire(shooter);
  ASSERT_NE(missile, nullptr);
  // The missile outlives its shooter, whose reference then reads as null; OnTriggerEnter finds no
  // IdComponent and uses jet index -1.
  DestroyImmediate(shooter);  // the shooter left the match
  ASSERT_EQ(missile->Shooter.Get(), nullptr);
  for (int i = 0; i < 60 && destroyedBy.empty(); ++i) world.Tick();
  ASSERT_EQ(destroyedBy.size(), 1u);
  EXPECT_EQ(destroyedBy[0].jetIndex, -1);
  EXPECT_EQ(destroyedBy[0].damageType, DamageType::Missile);
  EXPECT_TRUE(health->damagePerPlayer.empty()) << "not credited to jet 0";
}

TEST_F(MissileTest, AMissileStillFlyingAfter600TicksExplodesWithoutDamage) {
  GameObject* shooter = MakeJet(0, Team::Attacker, {0, 0, 0});
  MissileComponent* missile = Fire(shooter);
  ASSERT_NE(missile, nullptr);
  int exploded = 0;
  missile->OnExploded.Add([&] { ++exploded; });
  auto* movement = missile->GetComponent<MissileMovementSystem>();
  // Driving the missile directly gives exactly 599 steps, the last one before expiry.
  movement->HandleTick(599);
  EXPECT_EQ(exploded, 0);
  const Vector3 at = missile->transform()->position();
  movement->HandleTick(1);
  EXPECT_EQ(exploded, 1);
  EXPECT_EQ(missile->transform()->position(), at);
  // Each further step reports Expired again; only the disposed flag stops a second explosion.
  movement->HandleTick(5);
  EXPECT_EQ(exploded, 1) << "only once";
  // No contact took place, so the branch that deals damage was not entered.
  EXPECT_FALSE(movement->hit);
}

TEST_F(MissileTest, ALateLaunchIsBroughtToWhereItShouldBeNow) {
  GameObject* shooter = MakeJet(0, Team::Attacker, {0, 0, 0});
  NetTime::tick = 110;
  auto* system = shooter->GetComponent<JetMissileSystem>();
  MissileComponent* fired = nullptr;
  system->OnShot.Add([&](MissileComponent* m, std::int32_t) { fired = m; });
  system->HandleShootMissile(0, 0, 100, 28);  // a server replay 10 ticks late with rush 28
  ASSERT_NE(fired, nullptr);
  // The lateness and the head start add up: (110 - 100) + 28 = 38 ticks flown within the launch
  // call.
  EXPECT_EQ(fired->GetComponent<MissileMovementSystem>()->ticks, 38);
}

TEST_F(MissileTest, AFlareDecoysAHomingMissileWithinItsMaxDistance) {
  GameObject* shooter = MakeJet(0, Team::Attacker, {0, 0, 0});
  GameObject* target = MakeJet(1, Team::Defender, {0, 0, 1000});
  target->GetComponent<PhysicsComponent>()->paused = true;
  auto* targetable = target->GetComponent<TargetableComponent>();
  auto* flares = target->GetComponent<FlareComponent>();
  flares->amount = 3;
  auto* flareSystem = target->GetComponent<JetFlareSystem>();
  Lock(shooter, target, 1.0f);
  MissileComponent* missile = Fire(shooter);
  ASSERT_NE(missile, nullptr);
  std::vector<bool> missed;
  missile->OnMissed.Add([&](bool deflected) { missed.push_back(deflected); });
  int relayed = 0;
  shooter->GetComponent<JetMissileSystem>()->OnMissed.Add([&] { ++relayed; });

  // Far away: the flare is spent but the missile keeps homing.
  flareSystem->Shoot();
  // The shot goes through the missile's OnFlare to HandleFlare, which measures about 1000 units
  // against a MaxDistance of 300 and leaves the target alone.
  EXPECT_EQ(flares->amount, 2);
  EXPECT_TRUE(missed.empty());
  EXPECT_EQ(missile->Target(), targetable);

  // Closer than MaxDistance, but inside the cool-down: nothing at all.
  missile->transform()->SetPosition({0, 0, 800});
  flareSystem->Shoot();
  EXPECT_EQ(flares->amount, 2);
  EXPECT_TRUE(missed.empty());

  // Clears the cool-down by hand; the next shot comes from the input event instead of a direct
  // call, so that route is covered too.
  flares->cooldown = 0.0f;
  target->GetComponent<InputComponent>()->OnUseFlare.Raise();
  EXPECT_EQ(flares->amount, 1);
  // One entry, true: a miss caused by a flare. The two earlier shots added none.
  EXPECT_THAT(missed, ::testing::ElementsAre(true));
  EXPECT_EQ(relayed, 1);
  EXPECT_EQ(missile->Target(), nullptr);
  EXPECT_TRUE(targetable->missiles.empty());
}

TEST_F(MissileTest, FlareCooldownRunsOnFrameTime) {
  GameObject* target = MakeJet(1, Team::Defender, {0, 0, 0});
  auto* flares = target->GetComponent<FlareComponent>();
  // A single flare: the first Shoot spends it, so the second finds neither a flare nor a finished
  // cool-down.
  flares->amount = 1;
  target->GetComponent<JetFlareSystem>()->Shoot();
  EXPECT_FLOAT_EQ(flares->cooldown, 2.0f);
  // A frame of 0.25 s takes 2.0 down to 1.75. Another shot would have put it back to 2.0, which
  // the last check would notice.
  world.runtime->Step(0.25);
  EXPECT_FLOAT_EQ(flares->cooldown, 1.75f);
  target->GetComponent<JetFlareSystem>()->Shoot();
  EXPECT_EQ(flares->amount, 0);
  EXPECT_FLOAT_EQ(flares->cooldown, 1.75f) << "no flares left: nothing happens";
}

TEST_F(MissileTest, ATargetTurningPastTheMissAngleMakesItMissOnce) {
  GameObject* shooter = MakeJet(0, Team::Attacker, {0, 0, 0});
  GameObject* target = MakeJet(1, Team::Defender, {0, 0, 2000});
  target->GetComponent<PhysicsComponent>()->paused = true;
  Lock(shooter, target, 1.0f);
  MissileComponent* missile = Fire(shooter);
  ASSERT_NE(missile, nullptr);
  std::vector<bool> missed;
  missile->OnMissed.Add([&](bool d) { missed.push_back(d); });
  // 20 ticks go past FollowTick (16), so the missile is already homing and keeps a target straight
  // ahead.
  world.Tick(20);
  EXPECT_TRUE(missed.empty());
  target->transform()->SetPosition({0, 0, -2000});  // now behind it
  world.Tick(5);
  // False means that no flare was involved. The first of the five ticks loses the target, and with
  // it cleared the other four cannot report another miss.
  EXPECT_THAT(missed, ::testing::ElementsAre(false));
  EXPECT_EQ(missile->Target(), nullptr);
  const Vector3 heading = missile->transform()->forward();
  world.Tick(5);
  EXPECT_NEAR(Vector3::Angle(heading, missile->transform()->forward()), 0.0f, 1e-3f) << "flies straight on";
}

TEST_F(MissileTest, DestroyingAMissileTakesItOffItsTarget) {
  GameObject* shooter = MakeJet(0, Team::Attacker, {0, 0, 0});
  GameObject* target = MakeJet(1, Team::Defender, {0, 0, 2000});
  Lock(shooter, target, 1.0f);
  MissileComponent* missile = Fire(shooter);
  ASSERT_NE(missile, nullptr);
  // OnDestroy calls SetTarget(nullptr), which takes the missile off the target's list; without
  // that the list would keep an entry for a missile that is gone.
  DestroyImmediate(missile->gameObject());
  EXPECT_TRUE(target->GetComponent<TargetableComponent>()->missiles.empty());
}

}  // namespace
}  // namespace cv
