/*
 * Tests the lock a jet holds on a target, the pool that target ids are looked up in, and the
 * missile list of a target. The lock tests raise input snapshots by hand, one for each tick, and
 * move the target between them. Range 1000, angle 30 degrees and tolerance 0.1 put the limits at
 * 1100 and at a cosine of 0.766, about 40 degrees.
 */
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "combat/jets/targeting.h"
#include "combat/weapons/missile_component.h"
#include "platform/core/console.h"
#include "platform/math/mathf.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

using Snapshot = InputComponent::Snapshot;

class TargetingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    weapons.MutableConfig().Missile.Range = 1000.0f;
    weapons.MutableConfig().Missile.Angle = 30.0f;
    auto* go = GameObject::Create("Locker");
    go->AddComponent<InputComponent>();
    target = go->AddComponent<TargetComponent>();
    // Added after the input and target components, which its Awake looks up.
    system = go->AddComponent<JetTargetSystem>();
    system->jetWeaponData = &weapons;
    system->tolerance = 0.1f;
    // Works out the limits from range, angle and tolerance, so it has to follow all three. With no
    // visuals given, it measures from the object's own transform.
    system->SystemSetup();
    input = go->GetComponent<InputComponent>();
  }
  TargetableComponent* MakeTarget(std::int32_t id, const Vector3& position) {
    auto* go = GameObject::Create("Target");
    go->transform()->SetPosition(position);
    auto* t = go->AddComponent<TargetableComponent>();
    // Joining the pool happens on enabling and uses the id of that moment, so the id is set while
    // the component is off.
    t->SetEnabled(false);
    t->id = id;
    t->SetEnabled(true);
    return t;
  }
  void Lock(std::int32_t id) {
    Snapshot s;
    s.targetId = id;
    input->OnSnapshot.Raise(s);
  }

  Runtime runtime;
  JetWeaponData weapons{"jetWeapon"};
  InputComponent* input = nullptr;
  TargetComponent* target = nullptr;
  JetTargetSystem* system = nullptr;
};

TEST_F(TargetingTest, LockIsKeptToTheToleratedRangeAndCone) {
  EXPECT_FLOAT_EQ(system->maxDistance, 1100.0f);
  EXPECT_FLOAT_EQ(system->minCos, std::cos(30.0f * Mathf::Deg2Rad) - 0.1f);

  TargetableComponent* t = MakeTarget(4, {0.0f, 0.0f, system->maxDistance});
  Lock(4);
  EXPECT_EQ(target->CurrentTarget(), t);  // exactly at the limit
  // One snapshot adds a tick of 0.025 seconds.
  EXPECT_FLOAT_EQ(target->timeLocking, 0.025f);
  Lock(4);
  EXPECT_FLOAT_EQ(target->timeLocking, 0.05f);

  // The next float above the limit, the smallest step that fails the range check.
  t->transform()->SetPosition({0.0f, 0.0f, std::nextafter(system->maxDistance, 2000.0f)});
  Lock(4);
  EXPECT_EQ(target->CurrentTarget(), nullptr);
  EXPECT_EQ(t->lockCount, 0);

  // The cone: inside at 35° (cos 0.819 > 0.766), out at 45°.
  const float a35 = 35.0f * Mathf::Deg2Rad, a45 = 45.0f * Mathf::Deg2Rad;
  t->transform()->SetPosition({500.0f * std::sin(a35), 0.0f, 500.0f * std::cos(a35)});
  Lock(4);
  EXPECT_EQ(target->CurrentTarget(), t);
  // Still only 500 away, so the angle alone decides: cosine 0.707 is below 0.766.
  t->transform()->SetPosition({500.0f * std::sin(a45), 0.0f, 500.0f * std::cos(a45)});
  Lock(4);
  EXPECT_EQ(target->CurrentTarget(), nullptr);
}

TEST_F(TargetingTest, LeavingTheConeForOneTickRestartsTheLockTime) {
  TargetableComponent* t = MakeTarget(1, {0.0f, 0.0f, 500.0f});
  for (int i = 0; i < 4; ++i) Lock(1);
  EXPECT_FLOAT_EQ(target->timeLocking, 0.1f);
  // Straight behind, the cosine is -1, so the lock goes and its time with it.
  t->transform()->SetPosition({0.0f, 0.0f, -500.0f});
  Lock(1);
  t->transform()->SetPosition({0.0f, 0.0f, 500.0f});
  Lock(1);
  // One tick since the lock came back; had the time been kept, it would be more than the earlier
  // 0.1.
  EXPECT_FLOAT_EQ(target->timeLocking, 0.025f);
  // An id not in the pool is no target.
  Lock(77);
  EXPECT_EQ(target->CurrentTarget(), nullptr);
}

TEST_F(TargetingTest, ChangingTargetMovesTheLockCount) {
  TargetableComponent* a = MakeTarget(1, {0.0f, 0.0f, 100.0f});
  TargetableComponent* b = MakeTarget(2, {0.0f, 0.0f, 200.0f});
  target->SetCurrentTarget(a);
  EXPECT_EQ(a->lockCount, 1);
  EXPECT_TRUE(a->HasLock());
  target->timeLocking = 3.0f;
  target->SetCurrentTarget(b);
  EXPECT_EQ(a->lockCount, 0);
  EXPECT_EQ(b->lockCount, 1);
  EXPECT_EQ(target->timeLocking, 0.0f);
  target->timeLocking = 3.0f;
  // The same target again must neither count a second lock nor restart the time.
  target->SetCurrentTarget(b);
  EXPECT_EQ(b->lockCount, 1);
  EXPECT_EQ(target->timeLocking, 3.0f);

  // The proposed target has its own timer, which a change sets to zero.
  target->timeUnlocking = 2.0f;
  target->SetNextTarget(a);
  EXPECT_EQ(target->timeUnlocking, 0.0f);
}

TEST_F(TargetingTest, PoolTakesEnabledTargetsWithIdsOnceEach) {
  TargetableComponent* a = MakeTarget(9, {});
  EXPECT_EQ(TargetableComponent::Pool().Find(9), a);
  ScopedConsoleCapture capture;
  TargetableComponent* twin = MakeTarget(9, {});
  EXPECT_EQ(TargetableComponent::Pool().Find(9), a);
  twin->SetEnabled(false);  // leaving does not take the first one out
  EXPECT_EQ(TargetableComponent::Pool().Find(9), a);
  a->SetEnabled(false);
  EXPECT_EQ(TargetableComponent::Pool().Find(9), nullptr);
  // A negative id neither joins the pool nor can be found in it.
  MakeTarget(-1, {});
  EXPECT_EQ(TargetableComponent::Pool().Find(-1), nullptr);
}

TEST_F(TargetingTest, MissilesOnATarget) {
  TargetableComponent* t = MakeTarget(3, {});
  int added = 0, removed = 0;
  t->OnMissileAdded.Add([&](MissileComponent*) { ++added; });
  t->OnMissileRemoved.Add([&](MissileComponent*) { ++removed; });
  auto* m1 = GameObject::Create("M1")->AddComponent<MissileComponent>();
  auto* m2 = GameObject::Create("M2")->AddComponent<MissileComponent>();
  auto* m3 = GameObject::Create("M3")->AddComponent<MissileComponent>();
  m1->transform()->SetPosition({0, 0, 10});
  m2->transform()->SetPosition({10, 0, 0});
  m3->transform()->SetPosition({0, 0, 20});
  EXPECT_EQ(t->ClosestMissile(), nullptr);
  t->AddMissile(m1);
  t->AddMissile(m3);
  t->AddMissile(m2);
  EXPECT_EQ(added, 3);
  EXPECT_TRUE(t->HasMissile());
  EXPECT_EQ(t->ClosestMissile(), m2);  // same distance as m1, added later
  t->RemoveMissile(m2);
  // Already gone, so this removal raises no event and the count stays at 1.
  t->RemoveMissile(m2);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(t->ClosestMissile(), m1);
}

}  // namespace
}  // namespace cv
