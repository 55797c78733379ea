/*
 * Exercises the enhancement flow on a jet assembled from real components: uses are added, an
 * activation applies an effect, second steps run the effect and cool-down timers, and the entry
 * ends ready or unavailable. Frames are driven by hand through the runtime, and a small component
 * forwards each one to the enhancement system. The visible side is replaced by a recorder, so the
 * order of on and off calls can be compared as text. The last tests attach the consumable counter
 * to the same jet and check what it counts and reports.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/health/consumable_system.h"
#include "combat/health/enhancement_component.h"
#include "combat/health/jet_enhancement_system.h"
#include "combat/weapons/flare_component.h"
#include "combat/weapons/jet_missile_system.h"
#include "combat/weapons/missile_reload_component.h"
#include "match/net/net_time.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

using ::testing::ElementsAre;

// Steps the jet's enhancement system once per frame, as its controller would.
class Driver : public Component {
 public:
  JetEnhancementSystem* system = nullptr;

 protected:
  void Update() override {
    // The enabled check is what makes a disabled system stand still: without it the timers would
    // keep running in the tests that switch the system off.
    if (system && system->enabled()) system->SystemUpdate();
  }
};

// Records each visual switch as text in call order. The inherited all-states call is not
// overridden, so one such call shows up as three entries: damage, heal, shield.
struct RecordingEffects : IEnhancementEffects {
  std::vector<std::string> calls;
  void SetDamageEffectState(bool s) override { calls.push_back(std::string("damage ") + (s ? "on" : "off")); }
  void SetHealEffectState(bool s) override { calls.push_back(std::string("heal ") + (s ? "on" : "off")); }
  void SetShieldEffectState(bool s) override { calls.push_back(std::string("shield ") + (s ? "on" : "off")); }
};

// A jet with 100 health and 3 lives whose enhancement component reads a catalogue of four records.
// Nothing is carried at the start; each test adds the uses it needs.
class EnhancementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Net time is static state, so it is reset before and after every test to keep one from
    // leaking into the next.
    NetTime::Reset();
    Time::SetMaximumDeltaTime(5.0f);  // whole-second frames
    // Each row gives id, effect seconds, cool-down seconds, modifier, type and maximum per match.
    // The types mix upper and lower first letters on purpose of the parser's rule, and "odd_kind"
    // has a type that names no kind, which only a direct load like this can bring in.
    catalogue.Load({
        {"attack_x2", 10, 20, 2.0f, "attack", 3},
        {"shield_half", 5, 5, 0.5f, "Defense", 3},
        {"heal_50", 5, 5, 50.0f, "heal", 3},
        {"odd_kind", 5, 5, 1.0f, "teleport", 3},
    });
    jet = GameObject::Create("Jet");
    health = jet->AddComponent<HealthComponent>();
    health->Initialize(100, 3);
    input = jet->AddComponent<InputComponent>();
    missiles = jet->AddComponent<JetMissileSystem>();
    component = jet->AddComponent<EnhancementComponent>();
    component->enhancementData = &catalogue;
    // The system's Awake looks up its health, input, missile and enhancement parts on the jet, so
    // they are attached before it.
    system = jet->AddComponent<JetEnhancementSystem>();
    // The system consults the override at each visual call, so setting it after the effects object
    // was handed to the component still takes effect.
    system->SetEffects(&effects);
    jet->AddComponent<Driver>()->system = system;
  }
  void TearDown() override { NetTime::Reset(); }

  // One frame that makes exactly one second step while anything is active.
  void SecondStep() { runtime.Step(1.001); }
  // Each 1.001 second frame leaves about 0.001 in the system's accumulator. Thirty frames leave
  // about 0.03, far too little to earn an extra second step, so n calls mean n seconds.
  void SecondSteps(int n) {
    for (int i = 0; i < n; ++i) SecondStep();
  }
  EnhancementState State(const std::string& id) { return component->GetCurrentState(id).State; }

  Runtime runtime;
  EnhancementData catalogue;
  RecordingEffects effects;
  GameObject* jet = nullptr;
  HealthComponent* health = nullptr;
  InputComponent* input = nullptr;
  JetMissileSystem* missiles = nullptr;
  EnhancementComponent* component = nullptr;
  JetEnhancementSystem* system = nullptr;
};

// Adding the same id twice gives one entry with 1 + 2 = 3 uses, and an id the catalogue lacks is
// dropped without adding to the total.
TEST_F(EnhancementTest, AddConsumableKeepsKnownIdsAndSumsUses) {
  component->AddConsumable("attack_x2", 1);
  component->AddConsumable("attack_x2", 2);
  component->AddConsumable("unknown", 5);
  EXPECT_THAT(component->EnhancementIds(), ElementsAre("attack_x2"));
  EXPECT_EQ(component->TotalEnhancementsAmount(), 3);
  EnhancementInfo info = component->GetCurrentState("attack_x2");
  EXPECT_EQ(info.RemainingUses, 3);
  EXPECT_EQ(info.State, EnhancementState::Ready);
  // A ready entry already holds its full times: 10 seconds of effect plus 20 of cool-down make 30
  // blocked.
  EXPECT_EQ(info.CurrentBlockedTimer, 30);
  EXPECT_EQ(info.CurrentEffectTimer, 10);
  EXPECT_EQ(info.Type, EnhancementType::Attack);
  EXPECT_NE(info.Effect, nullptr);
  // Unknown to the catalogue, or not carried: an all-zero record.
  EXPECT_EQ(State("unknown"), EnhancementState::Unknown);
  EXPECT_EQ(State("heal_50"), EnhancementState::Unknown);
  EXPECT_FALSE(component->IsEnhancementValidToApply("heal_50"));
}

// Follows one use from the input event to ready again. The two timers run together: after ten
// steps the effect timer is 0 and the blocked timer 20, and twenty more steps bring that to 0. One
// use is left, so the entry ends ready and not unavailable.
TEST_F(EnhancementTest, AttackDoublesMissileDamageForTheEffectThenCoolsDown) {
  component->AddConsumable("attack_x2", 2);
  std::vector<std::string> applied, ended;
  system->OnEnhancementApplied.Add([&](const std::string& id) { applied.push_back(id); });
  system->OnEnhancementEffectEnds.Add([&](const std::string& id) { ended.push_back(id); });

  // Raised through the input component rather than by a direct call, which also covers the
  // subscription made when the system is enabled.
  input->OnUseEnhancement.Raise("attack_x2");
  EXPECT_FLOAT_EQ(missiles->damageMultiplier, 2.0f);
  EXPECT_EQ(State("attack_x2"), EnhancementState::Ongoing);
  EXPECT_THAT(applied, ElementsAre("attack_x2"));
  EXPECT_TRUE(component->HasActiveEnhancement());
  EXPECT_EQ(component->TotalEnhancementsAmount(), 1);

  // A second use while it runs changes nothing.
  input->OnUseEnhancement.Raise("attack_x2");
  EXPECT_EQ(component->GetCurrentState("attack_x2").RemainingUses, 1);
  EXPECT_EQ(applied.size(), 1u);

  SecondSteps(9);
  EXPECT_FLOAT_EQ(missiles->damageMultiplier, 2.0f);
  EXPECT_EQ(State("attack_x2"), EnhancementState::Ongoing);
  SecondStep();  // the tenth
  // The tenth step finds the effect timer at 1 and removes the effect: 2 times 1/2 gives the
  // multiplier 1 again.
  EXPECT_FLOAT_EQ(missiles->damageMultiplier, 1.0f);
  EXPECT_EQ(State("attack_x2"), EnhancementState::OnCooldown);
  EXPECT_THAT(ended, ElementsAre("attack_x2"));

  SecondSteps(19);
  EXPECT_EQ(State("attack_x2"), EnhancementState::OnCooldown);
  SecondStep();  // the twentieth of the cool-down
  EXPECT_EQ(State("attack_x2"), EnhancementState::Ready);
  EXPECT_FALSE(component->HasActiveEnhancement());
  EXPECT_THAT(effects.calls, ElementsAre("damage on", "damage off"));
}

TEST_F(EnhancementTest, HealRestoresItsModifierOverTheEffectTime) {
  component->AddConsumable("heal_50", 1);
  // Leaves 10 health, low enough that the whole heal of 50 fits under the maximum of 100 and no
  // share is capped.
  health->DamageInternal({1, DamageType::MachineGun}, 90);
  std::vector<float> heals;
  health->OnHealed.Add([&](float a) { heals.push_back(a); });

  system->TryToApplyEnhancement("heal_50");
  EXPECT_TRUE(heals.empty()) << "not applied at activation";
  SecondSteps(5);
  // 50 over 5 seconds is 10 a step. The fifth share arrives in the same step that ends the effect,
  // because the heal is applied before the timer is checked for its last second.
  EXPECT_THAT(heals, ElementsAre(10, 10, 10, 10, 10));
  EXPECT_FLOAT_EQ(health->Health(), 60);
  EXPECT_EQ(State("heal_50"), EnhancementState::OnCooldown);
  SecondSteps(4);
  EXPECT_EQ(State("heal_50"), EnhancementState::OnCooldown);
  SecondStep();
  EXPECT_EQ(State("heal_50"), EnhancementState::Unavailable) << "the last use is spent";
  EXPECT_FALSE(component->IsEnhancementValidToApply("heal_50"));
  // More uses do not revive an unavailable entry.
  component->AddConsumable("heal_50", 1);
  // Ids that run out stay out for this component, even though the catalogue still knows them.
  EXPECT_EQ(State("heal_50"), EnhancementState::Unavailable);
}

// Half-second frames are exact in binary, so the sum reaches precisely 1 and shows that the
// comparison is strict. The third active half makes 1.5, which takes one second off the timer and
// keeps 0.5 for the next.
TEST_F(EnhancementTest, SecondStepsNeedMoreThanOneSecondOfActiveFrames) {
  component->AddConsumable("attack_x2", 1);
  runtime.Step(0.5);
  runtime.Step(0.5);
  EXPECT_FLOAT_EQ(system->elapsedTime, 0.0f) << "nothing active: the accumulator stands";
  system->TryToApplyEnhancement("attack_x2");
  runtime.Step(0.5);
  runtime.Step(0.5);  // exactly 1: not yet
  EXPECT_EQ(component->GetCurrentState("attack_x2").CurrentEffectTimer, 10);
  runtime.Step(0.5);
  EXPECT_EQ(component->GetCurrentState("attack_x2").CurrentEffectTimer, 9);
  EXPECT_FLOAT_EQ(system->elapsedTime, 0.5f);
}

// Both entries share one accumulator, and its second step is worked out once per frame before the
// entries are visited. Attack goes from 10 to 5 over five steps, the shield from 5 to 2 over the
// last three; a second active entry speeds up neither.
TEST_F(EnhancementTest, TwoActiveEnhancementsEachStepOncePerSecond) {
  component->AddConsumable("attack_x2", 1);
  component->AddConsumable("shield_half", 1);
  system->TryToApplyEnhancement("attack_x2");
  SecondSteps(2);
  system->TryToApplyEnhancement("shield_half");
  SecondSteps(3);
  EXPECT_EQ(component->GetCurrentState("attack_x2").CurrentEffectTimer, 5);
  EXPECT_EQ(component->GetCurrentState("shield_half").CurrentEffectTimer, 2);
  EXPECT_EQ(component->ActiveEnhancementsAmount(), 2);
}

// At the moment of destruction the attack is running and the shield is already cooling down. The
// attack is ended early, and the shield entry must be passed over, or its multiplier would be
// divided out twice and end at 2.
TEST_F(EnhancementTest, DestructionEndsARunningDefenceAndLeavesItOnCooldown) {
  component->AddConsumable("shield_half", 1);
  component->AddConsumable("attack_x2", 1);
  system->TryToApplyEnhancement("shield_half");
  EXPECT_FLOAT_EQ(health->damageMultiplier, 0.5f);
  SecondSteps(5);  // shield effect over: on cool-down
  system->TryToApplyEnhancement("attack_x2");
  // Start the shield again is not possible yet; use the attack meanwhile.
  effects.calls.clear();

  health->DamageInternal({2, DamageType::Missile}, 500);
  EXPECT_FLOAT_EQ(health->damageMultiplier, 1.0f) << "an effect already removed is not removed twice";
  EXPECT_FLOAT_EQ(missiles->damageMultiplier, 1.0f);
  EXPECT_EQ(State("attack_x2"), EnhancementState::OnCooldown);
  // Destruction clears the effect timer only. No second has passed since the attack was activated,
  // so its blocked time is still the full 10 + 20.
  EXPECT_EQ(component->GetCurrentState("attack_x2").CurrentBlockedTimer, 30);
  // The first three come from switching all visuals off, the fourth from removing the attack
  // effect itself.
  EXPECT_THAT(effects.calls, ElementsAre("damage off", "heal off", "shield off", "damage off"));

  // Dead: the system is disabled and the timers stand still.
  system->SetEnabled(false);
  SecondSteps(3);
  EXPECT_EQ(component->GetCurrentState("attack_x2").CurrentBlockedTimer, 30);
  system->SetEnabled(true);
  SecondSteps(3);
  EXPECT_EQ(component->GetCurrentState("attack_x2").CurrentBlockedTimer, 27);
}

TEST_F(EnhancementTest, DefenceMultiplierHalvesDamageWhileOngoing) {
  component->AddConsumable("shield_half", 1);
  system->TryToApplyEnhancement("shield_half");
  // Uses the scaling path: 40 times 0.5 takes 20 from 100. Damage given through DamageInternal
  // would ignore the shield.
  health->Damage({1, DamageType::MachineGun}, 40);
  EXPECT_FLOAT_EQ(health->Health(), 80);
  SecondSteps(5);
  EXPECT_FLOAT_EQ(health->damageMultiplier, 1.0f);
  EXPECT_THAT(effects.calls, ElementsAre("shield on", "shield off"));
}

// The entry still runs its timers and so counts as ongoing, but with no effect object there is
// nothing to apply and no event to raise.
TEST_F(EnhancementTest, AKindWithoutAnEffectUsesTheActivationSilently) {
  component->AddConsumable("odd_kind", 1);
  int applied = 0;
  system->OnEnhancementApplied.Add([&](const std::string&) { ++applied; });
  system->TryToApplyEnhancement("odd_kind");
  EXPECT_EQ(State("odd_kind"), EnhancementState::Ongoing);
  EXPECT_EQ(applied, 0);
}

TEST_F(EnhancementTest, SetupDropsEarlierEntries) {
  component->AddConsumable("attack_x2", 1);
  // The system's Awake makes this same call, so uses have to be added after the system is attached
  // or they are lost.
  component->Setup(missiles, health, &effects);
  EXPECT_TRUE(component->EnhancementIds().empty());
}

TEST(EnhancementTypeTest, TypeNamesParseAfterUpperCasingTheFirstLetter) {
  EXPECT_EQ(ParseEnhancementType("attack"), EnhancementType::Attack);
  EXPECT_EQ(ParseEnhancementType("Defense"), EnhancementType::Defense);
  EXPECT_EQ(ParseEnhancementType("heal"), EnhancementType::Heal);
  EXPECT_EQ(ParseEnhancementType("HEAL"), std::nullopt);
  EXPECT_EQ(ParseEnhancementType(""), std::nullopt);
}

// Each shot or accepted activation adds one under its id. The empty flare id leaves no entry, and
// the second activation is refused because the first is still running.
TEST_F(EnhancementTest, UsedConsumablesAreCountedAndReportedWithoutDefaultIds) {
  auto* reload = jet->AddComponent<MissileReloadComponent>();
  auto* flares = jet->AddComponent<FlareComponent>();
  auto* consumables = jet->AddComponent<ConsumableSystem>();
  consumables->SystemSetup();
  component->AddConsumable("attack_x2", 1);

  MissileReloadComponent::Slot defaults("missile_default", 5);
  MissileReloadComponent::Slot fast("missile_fast", 1);
  reload->Shoot(defaults);
  reload->Shoot(defaults);
  reload->Shoot(fast);
  flares->Shoot("flare_default");
  flares->Shoot("");
  system->TryToApplyEnhancement("attack_x2");
  system->TryToApplyEnhancement("attack_x2");  // refused: not counted

  EXPECT_EQ(consumables->UsedConsumables(), (std::map<std::string, int>{
                                                {"attack_x2", 1}, {"flare_default", 1},
                                                {"missile_default", 2}, {"missile_fast", 1}}));
  // The report leaves out the two default ids, although both were counted.
  EXPECT_EQ(ConsumableSystem::ReportedConsumables(consumables->UsedConsumables()),
            (std::map<std::string, int>{{"attack_x2", 1}, {"missile_fast", 1}}));
}

// A shot fired while the counter is disabled is lost, not made up for later: two flares are fired
// but only the second appears.
TEST_F(EnhancementTest, ConsumablesAreCountedOnlyWhileTheSystemIsEnabled) {
  auto* reload = jet->AddComponent<MissileReloadComponent>();
  auto* flares = jet->AddComponent<FlareComponent>();
  auto* consumables = jet->AddComponent<ConsumableSystem>();
  consumables->SystemSetup();
  consumables->SetEnabled(false);
  flares->Shoot("flare_a");
  EXPECT_TRUE(consumables->UsedConsumables().empty());
  consumables->SetEnabled(true);
  flares->Shoot("flare_a");
  MissileReloadComponent::Slot slot("missile_a", 1);
  reload->Shoot(slot);
  EXPECT_EQ(consumables->UsedConsumables(), (std::map<std::string, int>{{"flare_a", 1}, {"missile_a", 1}}));
}

// The parts are attached before the system, so they are freed first; the
// system must not reach their events from its destructor (seen under ASan).
TEST_F(EnhancementTest, AJetWithItsConsumableSystemIsDestroyedCleanly) {
  // There is nothing to expect here; the test passes when destroying the jet and running one more
  // frame does not touch freed parts.
  jet->AddComponent<MissileReloadComponent>();
  jet->AddComponent<FlareComponent>();
  jet->AddComponent<ConsumableSystem>()->SystemSetup();
  Destroy(jet);
  runtime.Step(1.0);
  // The fixture's pointer would otherwise still name the destroyed jet.
  jet = nullptr;
}

}  // namespace
}  // namespace cv
