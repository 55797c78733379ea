/*
 * Plays single tutorial steps by hand against the test HUD and its jet, with a fake in place of
 * the tutorial controller. A step from Make is wired to the real HUD view and to that fake, which
 * records pauses, spotlights and teleports and holds delayed callbacks until the test moves its
 * clock. The test then does what a controller would: it calls OnStart, raises events or calls
 * Update, reads IsFinished and SanityCheck, and ends with CleanUp. BeginAttempt and EndAttempt are
 * added where something left over from an earlier attempt matters. Time has separate sources:
 * Advance runs only the delayed callbacks, while Update takes its own time step.
 */
#include "firstrun/tutorial/tutorial_steps.h"

#include <gtest/gtest.h>

#include "combat/assembly/missile_template.h"
#include "combat/health/drone_systems.h"
#include "combat/jets/jet_components.h"
#include "combat/jets/targeting.h"
#include "combat/weapons/flare_component.h"
#include "combat/weapons/jet_missile_system.h"
#include "combat/weapons/missile_component.h"
#include "combat/weapons/missile_reload_component.h"
#include "hud/testing/hud_fixture.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/settings/prefs_store.h"
#include "shell/settings/settings.h"

namespace cv {
namespace {

// The controller as a step sees it, with a clock of its own for delays.
class FakeTutorialController final : public ITutorialController {
 public:
  void SetSystemsPause(bool isPaused) override { paused = isPaused; }
  // Stores the absolute due time and runs nothing, even for a delay of zero: a 2 s delay asked for
  // at now = 1 waits for an Advance that reaches 3.
  void DelayCallback(std::function<void()> callback, float delay) override {
    delayed.push_back({now + delay, std::move(callback)});
  }
  void TeleportPlayer(Transform* newTransform) override { teleportedTo = newTransform; }
  void FadeInOverlay(Transform* objectTransform, Transform*) override { spotlit = objectTransform; }
  void FadeOutOverlay() override { spotlit = nullptr; }
  void SetOnboardingBubble(bool, const std::string& titleKey, const std::string&, Transform*) override {
    bubble = titleKey;
  }

  // Runs the callbacks that are due in the order they were added, not by due time. Entries that
  // have run stay in the list with an empty function, so its size counts the delays ever asked
  // for.
  void Advance(float seconds) {
    now += seconds;
    // The index and the fresh size() let a callback ask for another delay while the loop runs. The
    // function is moved out of its slot before the call, so it runs once and survives the vector
    // growing under it.
    for (std::size_t i = 0; i < delayed.size(); ++i)
      if (delayed[i].first <= now && delayed[i].second) std::exchange(delayed[i].second, nullptr)();
  }

  // The last value a step asked for; no clock stops because of it.
  bool paused = false;
  float now = 0.0f;
  std::vector<std::pair<float, std::function<void()>>> delayed;
  Transform* teleportedTo = nullptr;
  // Null again after a fade-out, so it also tells whether the overlay is up.
  Transform* spotlit = nullptr;
  std::string bubble;
};

class TutorialStepsTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // gtest builds a new fixture for each test, so every test begins with an empty store in
    // memory.
    EnvPlayerPrefs::SetStore(prefs);
    Settings::InvertYAxis = false;
    PresentHud(jet);
  }
  // The inversion setting and the installed store are static and outlive the fixture. Left as they
  // are, they would carry over into the next test.
  void TearDown() override {
    Settings::InvertYAxis = false;
    EnvPlayerPrefs::SetStore(nullptr);
    HudTest::TearDown();
  }

  // Hands the step a raw pointer to the fixture's fake, so a step must not be used after its test.
  // The fields special to one kind of step are left for the test to fill in before OnStart.
  template <typename Step>
  std::shared_ptr<Step> Make() {
    auto step = std::make_shared<Step>();
    step->Setup(view, &tutorial);
    return step;
  }

  // Ids come from the number of drones made so far, so the first gets 50 and the second 51 and two
  // drones in one test stay distinct. The list only refers to the systems; it does not own them.
  DroneHealthSystem* MakeDrone(const Vector3& at) {
    GameObject* drone = GameObject::Create("Drone");
    drone->transform()->SetPosition(at);
    drone->AddComponent<HealthComponent>();
    drone->AddComponent<TargetableComponent>()->id = 50 + static_cast<int>(drones.size());
    auto* system = drone->AddComponent<DroneHealthSystem>();
    system->Setup();
    drones.push_back(system);
    return system;
  }

  std::shared_ptr<MemoryPrefsStore> prefs = std::make_shared<MemoryPrefsStore>();
  FakeTutorialController tutorial;
  std::vector<DroneHealthSystem*> drones;
};

TEST_F(TutorialStepsTest, TheFirstStickMovementAboveTheThresholdUnpausesCountsAndChoosesTheInversion) {
  struct Case {
    float stick;
    bool counts;
    bool inverted;
  };
  // The threshold lies between the cases: 0.01 is ignored in both directions and 0.02 counts. The
  // sign then picks the inversion, so -0.5 turns it on.
  for (const Case& c : {Case{0.01f, false, false}, Case{-0.01f, false, false}, Case{0.02f, true, false},
                        Case{-0.5f, true, true}}) {
    SCOPED_TRACE(c.stick);
    Settings::InvertYAxis = !c.inverted;  // the step must write it either way
    auto step = Make<TutorialAirplaneControl>();
    step->inputComponent = input;
    step->idleTimeLimit = 1.0f;
    step->OnStart();
    EXPECT_TRUE(tutorial.paused);
    EXPECT_EQ(tutorial.bubble, "onboarding_bubble_moveup_title");
    input->buffer.steerDirection = {0.0f, c.stick};
    step->Update(0.25f);
    // A tilt of 0.01 leaves everything waiting: no movement noted, still paused, and idle time at
    // 0 although 0.25 s went by.
    EXPECT_EQ(step->hasMoved, c.counts);
    EXPECT_EQ(tutorial.paused, !c.counts);
    // The frame of the first movement already counts.
    EXPECT_FLOAT_EQ(step->idleTime, c.counts ? 0.25f : 0.0f);
    if (c.counts) {
      EXPECT_EQ(Settings::InvertYAxis, c.inverted);
      EXPECT_EQ(EnvPlayerPrefs::InvertYAxis(), c.inverted) << "saved at once";
      EXPECT_EQ(input->buffer.invertAxisY, c.inverted);
      // Later movements change nothing; time goes on without them.
      input->buffer.steerDirection = {0.0f, -c.stick};
      // 0.25 + 0.75 brings the idle time to exactly the limit of 1.0, so reaching the limit is
      // enough to finish. The opposite stick direction must not flip the stored choice.
      step->Update(0.75f);
      EXPECT_EQ(Settings::InvertYAxis, c.inverted);
      EXPECT_TRUE(step->IsFinished());
    }
    step->CleanUp();
  }
}

TEST_F(TutorialStepsTest, TheLaunchStepFinishesOnAHitAfterAMissAndFailsOnAMissWithNothingInFlight) {
  DroneHealthSystem* drone = MakeDrone({0, 0, 500});
  auto* missiles = jet->GetComponent<JetMissileSystem>();
  auto step = Make<TutorialMissileLaunch>();
  step->_jetMissileSystem = missiles;
  step->droneTarget = drone;

  // Two in flight, one misses, then one hits: finished 2 s after the hit.
  step->OnStart();
  EXPECT_TRUE(tutorial.paused);
  EXPECT_EQ(tutorial.spotlit, view->MissileButtonView()->transform());
  view->OnMissileButtonPressed.Raise();
  view->OnMissileButtonPressed.Raise();
  EXPECT_FALSE(tutorial.paused);
  // A miss fails the attempt only if it leaves no missile in flight. Two presses and one miss
  // leave one.
  missiles->OnMissed.Raise();
  tutorial.Advance(1.0f);
  missiles->OnHit.Raise();
  EXPECT_TRUE(drone->IsDisabled()) << "at once";
  // The clock now reads 2.5. A failure started by the miss at 0 would have shown at 2.0, while the
  // finish started by the hit at 1.0 is due only at 3.0.
  tutorial.Advance(1.5f);
  EXPECT_TRUE(step->SanityCheck()) << "the miss had a missile still in flight";
  EXPECT_FALSE(step->IsFinished());
  tutorial.Advance(0.5f);
  EXPECT_TRUE(step->IsFinished());
  step->CleanUp();

  // One shot, one miss, no hit within 2 s: failed.
  step->OnStart();
  // The same step object is started again, so the earlier hit and missile count must not carry
  // over.
  view->OnMissileButtonPressed.Raise();
  missiles->OnMissed.Raise();
  // The miss came at 3.0 on the fake's clock, so failure is due at 5.0. The checks at 4.9 and 5.1
  // stay clear of float rounding at the exact moment.
  tutorial.Advance(1.9f);
  EXPECT_TRUE(step->SanityCheck());
  tutorial.Advance(0.2f);
  EXPECT_FALSE(step->SanityCheck());
  EXPECT_FALSE(step->IsFinished());
  step->CleanUp();
  EXPECT_FALSE(view->MissileButtonView()->gameObject()->activeSelf());
}

// DelayCallback offers no way to cancel, so the 2 s callback of the ended attempt still runs
// during the next one. It has to notice that its own attempt is over and change nothing.
TEST_F(TutorialStepsTest, AHitOrMissOfAnEndedAttemptLeavesTheNextAttemptAlone) {
  auto* missiles = jet->GetComponent<JetMissileSystem>();
  auto step = Make<TutorialMissileLaunch>();
  step->_jetMissileSystem = missiles;
  step->droneTarget = MakeDrone({0, 0, 500});
  // A stale hit would wrongly finish the next attempt and a stale miss would wrongly fail it,
  // which is why both flags are checked in both rounds.
  for (bool hit : {true, false}) {
    SCOPED_TRACE(hit);
    step->BeginAttempt();
    step->OnStart();
    view->OnMissileButtonPressed.Raise();
    if (hit) missiles->OnHit.Raise();
    else missiles->OnMissed.Raise();
    // The attempt ends (a reset) before the 2 s are up; the next one starts.
    step->CleanUp();
    step->EndAttempt();
    step->BeginAttempt();
    step->OnStart();
    tutorial.Advance(2.5f);
    EXPECT_FALSE(step->IsFinished());
    EXPECT_TRUE(step->SanityCheck());
    step->CleanUp();
    step->EndAttempt();
  }
}

TEST_F(TutorialStepsTest, TheSwitchStepFinishesWhilePausedAndAddsTheStrongSlotOnce) {
  auto* reload = jet->GetComponent<MissileReloadComponent>();
  reload->slots = {{"missile_default", 3}};
  auto step = Make<TutorialSwitchMissile>();
  step->missileReloadComponent = reload;
  // Each start could append a slot. Three of them must still leave two: the default one and a
  // single strong one.
  for (int replay = 0; replay < 3; ++replay) {
    step->OnStart();
    step->CleanUp();
  }
  ASSERT_EQ(reload->slots.size(), 2u) << "replays past the step add no further slot";
  EXPECT_EQ(reload->slots[1].missileId, "missile_strong");
  EXPECT_EQ(reload->slots[1].ammo, 1);

  step->OnStart();
  EXPECT_TRUE(tutorial.paused);
  // The event alone finishes the step, with no Update and no delay in between.
  view->OnMissileSwitch.Raise();
  EXPECT_TRUE(step->IsFinished());
  EXPECT_TRUE(tutorial.paused) << "paused until the clean-up";
  EXPECT_EQ(tutorial.spotlit, nullptr);
  step->CleanUp();
  EXPECT_FALSE(tutorial.paused);
}

TEST_F(TutorialStepsTest, TheGunStepFinishesTwoSecondsAfterItsLastDroneIsDisabled) {
  auto step = Make<TutorialMachineGunTargets>();
  step->playerJet = jet->GetComponent<PlayerJetComponent>();
  step->targets = {MakeDrone({0, 0, 300}), MakeDrone({20, 0, 350})};
  step->OnStart();
  EXPECT_FALSE(step->targets[0]->IsDisabled());
  EXPECT_TRUE(step->SanityCheck());
  step->targets[0]->DisableDrone();
  step->Update(0.1f);
  // 3 s is well past the 2 s delay, so a delay begun by the first drone alone would show here.
  tutorial.Advance(3.0f);
  EXPECT_FALSE(step->IsFinished()) << "one drone still flies";
  step->targets[1]->DisableDrone();  // however it was disabled
  // The step notices the second drone in this Update, at 3.0 on the fake's clock, so it finishes
  // at 5.0: not yet at 4.9, but at 5.1.
  step->Update(0.1f);
  tutorial.Advance(1.9f);
  // Another Update with both drones down, which must not ask for a second delay.
  step->Update(0.1f);
  EXPECT_FALSE(step->IsFinished());
  tutorial.Advance(0.2f);
  EXPECT_TRUE(step->IsFinished());
  EXPECT_EQ(tutorial.delayed.size(), 1u) << "the delay starts only once";
  step->CleanUp();
  EXPECT_TRUE(jet->GetComponent<TargetComponent>()->disableMachineGun);
}

TEST_F(TutorialStepsTest, ADodgingStepHitByItsMissileFailsEvenIfAMissFollows) {
  FlareData flareData{"flares"};
  // The template has to be registered before OnStart, which makes the step's missile.
  MissileTemplate::Register(MissileTemplate::DefaultName, &flareData);
  GameObject* from = GameObject::Create("From");
  from->transform()->SetPosition({0, 0, 800});
  auto step = Make<TutorialAvoidingMissile>();
  step->clock = &world.clock;
  step->playerInitialPosition = jet->transform();
  step->missileInitialPosition = from->transform();
  step->playerTargeteableComponent = jet->GetComponent<TargetableComponent>();

  step->OnPopup();
  EXPECT_EQ(tutorial.teleportedTo, jet->transform());
  step->OnStart();
  MissileComponent* missile = step->missileComponent.Get();
  ASSERT_NE(missile, nullptr);
  EXPECT_EQ(missile->Target(), jet->GetComponent<TargetableComponent>());
  EXPECT_FLOAT_EQ(missile->speed, TutorialAvoidingMissile::MissileSpeed);
  // The missile starts at z = 800, so a forward z near -1 points it back along the axis towards
  // the jet.
  EXPECT_LT(missile->transform()->forward().z, -0.99f) << "facing the player";
  // The order matters: the hit comes first and must win, although the miss after it would on its
  // own count as avoided 2 s later. Advancing by 3 s gives that delay time to run out.
  missile->Hit();
  missile->Miss(false);
  tutorial.Advance(3.0f);
  EXPECT_FALSE(step->SanityCheck());
  EXPECT_FALSE(step->IsFinished());
  step->CleanUp();
  // The reference turns false once its missile is destroyed; a frame is let pass for that.
  Frames(1);
  EXPECT_FALSE(step->missileComponent) << "destroyed";

  // A miss alone: avoided 2 s later.
  step->OnStart();
  step->missileComponent->Miss(false);
  tutorial.Advance(1.9f);
  EXPECT_FALSE(step->IsFinished());
  tutorial.Advance(0.2f);
  EXPECT_TRUE(step->IsFinished());
  EXPECT_TRUE(step->SanityCheck());
  step->CleanUp();
}

TEST_F(TutorialStepsTest, ARetriedDodgingStepDestroysTheMissileOfTheEndedAttempt) {
  FlareData flareData{"flares"};
  MissileTemplate::Register(MissileTemplate::DefaultName, &flareData);
  GameObject* from = GameObject::Create("From");
  from->transform()->SetPosition({0, 0, 800});
  auto step = Make<TutorialAvoidingMissile>();
  step->clock = &world.clock;
  step->playerInitialPosition = jet->transform();
  step->missileInitialPosition = from->transform();
  step->playerTargeteableComponent = jet->GetComponent<TargetableComponent>();

  step->BeginAttempt();
  step->OnStart();
  // Held as a Ref and not a plain pointer, because the test must be able to ask later whether this
  // missile still exists.
  Ref<MissileComponent> first = step->missileComponent.Get();
  ASSERT_TRUE(first);
  // The player dies: the attempt ends without a clean-up, and the step is
  // played again.
  step->EndAttempt();
  step->BeginAttempt();
  step->OnStart();
  ASSERT_TRUE(step->missileComponent);
  EXPECT_NE(step->missileComponent.Get(), first.Get());
  // The old missile may already be gone here. If it is not, its late miss must not reach the new
  // attempt, and 2.5 s would be long enough for it to count.
  if (first) first->Miss(false);  // the old missile flies past late
  tutorial.Advance(2.5f);
  EXPECT_FALSE(step->IsFinished()) << "the old missile's miss counted for the new attempt";
  Frames(1);
  EXPECT_FALSE(first) << "destroyed";
  EXPECT_TRUE(step->missileComponent) << "the new one flies on";
  step->CleanUp();
}

TEST_F(TutorialStepsTest, TheFlareStepStopsTheMissileOneFrameInAndAFlareResumes) {
  FlareData flareData{"flares"};
  MissileTemplate::Register(MissileTemplate::DefaultName, &flareData);
  GameObject* from = GameObject::Create("From");
  from->transform()->SetPosition({0, 0, 200});
  auto step = Make<TutorialUsingFlare>();
  step->clock = &world.clock;
  step->playerInitialPosition = jet->transform();
  step->missileInitialPosition = from->transform();
  step->playerTargeteableComponent = jet->GetComponent<TargetableComponent>();
  step->playerFlareComponent = jet->GetComponent<FlareComponent>();
  // Starting hands out one flare and leaves the game running. The pause comes with the first
  // Update.
  step->OnStart();
  EXPECT_EQ(step->playerFlareComponent->amount, 1);
  EXPECT_FALSE(tutorial.paused);
  step->Update(0.1f);
  EXPECT_TRUE(tutorial.paused);
  step->Update(0.1f);
  // Using the flare lifts both the pause and the spotlight; the Update after it must not pause
  // again.
  view->OnFlareUsed.Raise();
  EXPECT_FALSE(tutorial.paused);
  EXPECT_EQ(tutorial.spotlit, nullptr);
  step->Update(0.1f);
  EXPECT_FALSE(tutorial.paused) << "paused only once an attempt";
  step->CleanUp();
}

TEST_F(TutorialStepsTest, TheApproachAndLockStepsFailOnceThePlayerFliesPastTheDrone) {
  DroneHealthSystem* drone = MakeDrone({0, 0, 1000});
  auto approach = Make<TutorialAirplaneTargetApproximation>();
  approach->playerJet = jet->GetComponent<PlayerJetComponent>();
  approach->droneTarget = drone;
  approach->reachDistance = 300.0f;
  // Both steps watch the same drone and jet, so one sweep of positions checks the two together.
  auto lock = Make<TutorialTargeting>();
  lock->droneTarget = drone;
  lock->jetWeaponData = &world.weapons;
  lock->playerTargetComponent = jet->GetComponent<TargetComponent>();
  lock->playerAutoShootSystem = jet->GetComponent<AutoShootSystem>();
  approach->OnStart();
  lock->OnStart();
  struct Case {
    float z;
    bool reached, sane;
  };
  // The drone is at z = 1000 and the reach is 300. At 700 the distance is exactly 300 and counts
  // as reached; at 999 the drone is still 1 ahead; at 1000 the jet is level with it, which already
  // fails.
  for (const Case& c : {Case{0, false, true}, Case{700, true, true}, Case{999, true, true}, Case{1000, true, false}}) {
    SCOPED_TRACE(c.z);
    jet->transform()->SetPosition({0, 0, c.z});
    EXPECT_EQ(approach->IsFinished(), c.reached);
    EXPECT_EQ(approach->SanityCheck(), c.sane);
    EXPECT_EQ(lock->SanityCheck(), c.sane);
  }
  auto* target = jet->GetComponent<TargetComponent>();
  // Just short of the lock time is not enough, and the exact time is. The jet is still level with
  // the drone here, so IsFinished does not depend on SanityCheck.
  target->timeLocking = world.weapons.Missile().TimeToLock - 0.025f;
  EXPECT_FALSE(lock->IsFinished());
  target->timeLocking = world.weapons.Missile().TimeToLock;
  EXPECT_TRUE(lock->IsFinished());
  EXPECT_TRUE(target->disableMachineGun);
}

}  // namespace
}  // namespace cv
