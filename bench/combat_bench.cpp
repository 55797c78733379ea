// Per-tick costs of the jets: one flight-model step, one targeting pass over
// 8 jets (auto-aim and lock), one bullet step with 100 live bullets against
// 8 jets' colliders (movement and the physics step that finds the contacts).
#include <benchmark/benchmark.h>

#include <vector>

#include "combat/jets/flight_model.h"
#include "combat/testing/combat_fixture.h"
#include "platform/scene/templates.h"

namespace cv {
namespace {

// Times three slices of the combat code, each doing its setup outside the timed loop. The flight
// case feeds one fixed stick input to the flight step, whose pose and physics carry over from one
// iteration to the next. The other two build the same eight jets through MakeEight: one runs
// auto-aim and then lock for each jet, the other ticks the whole world with a hundred bullets in
// it. Bullets get used up as they fly, so that last case puts them back at intervals with the
// timer paused.
void BM_FlightModelStep(benchmark::State& state) {
  JetMovementData movement{"jetMovement"};
  BasicMoveData basicMove{"basicMove"};
  FlightParams params;
  params.movement = &movement;
  params.airSupportVelocityCurve = &basicMove.airSupportVelocityCurve;
  params.airSupportHeightCurve = &basicMove.airSupportHeightCurve;
  params.freedomCurve = &basicMove.freedomCurve;
  params.thrustClamp = GameUtils::MaxVelocityToJetThrustClamp(300.0f);
  FlightPose pose;
  pose.position = {0, 300, 0};
  PhysicsState physics;
  // The speed limit follows from the clamp, and the jet starts at half of it, so the first steps
  // have room to accelerate.
  physics.maxSpeed = params.thrustClamp * 19.0f;
  physics.velocity = {0, 0, physics.maxSpeed * 0.5f};
  BasicMoveState basic;
  FlightTurn turn;
  AnimationValues animation;
  InputComponent::Snapshot s;
  s.inputScheme = InputScheme::Basic;
  s.propulsion = 0.8f;
  s.steerActive = true;
  s.steerDirection = {0.3f, -0.2f};
  for (auto _ : state) {
    BasicFlightStep(params, s, pose, physics, basic, turn, animation);
    benchmark::DoNotOptimize(pose);
  }
}
BENCHMARK(BM_FlightModelStep);

// Four against four, facing each other 400 units apart.
std::vector<GameObject*> MakeEight(testing::CombatWorld& world) {
  std::vector<GameObject*> jets;
  for (int i = 0; i < 8; ++i) {
    const bool attacker = i % 2 == 0;
    // Jets pair up by i / 2: 0 and 1 share x = 0, 6 and 7 share x = 120, so each attacker has a
    // defender straight ahead.
    const float x = static_cast<float>(i / 2) * 40.0f;
    jets.push_back(world.MakeJet(i, attacker ? Team::Attacker : Team::Defender,
                                 i == 0 ? JetRole::OfflinePlayer : JetRole::OfflineBot,
                                 {x, 300.0f, attacker ? 0.0f : 400.0f},
                                 Quaternion::Euler(0.0f, attacker ? 0.0f : 180.0f, 0.0f)));
  }
  return jets;
}

void BM_TargetingPass8Jets(benchmark::State& state) {
  testing::CombatWorld world;
  std::vector<GameObject*> jets = MakeEight(world);
  std::vector<AutoShootSystem*> aims;
  std::vector<JetTargetSystem*> locks;
  std::vector<InputComponent*> inputs;
  for (GameObject* jet : jets) {
    aims.push_back(jet->GetComponent<AutoShootSystem>());
    locks.push_back(jet->GetComponent<JetTargetSystem>());
    inputs.push_back(jet->GetComponent<InputComponent>());
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < jets.size(); ++i) {
      // Both systems of a jet run before the next jet's turn, and the lock works on that jet's own
      // input buffer, which stays in place between passes.
      aims[i]->SystemUpdate();
      locks[i]->HandleInput(inputs[i]->buffer);
    }
    benchmark::DoNotOptimize(inputs[0]->buffer.targetId);
  }
}
BENCHMARK(BM_TargetingPass8Jets);

void BM_BulletStep100Bullets8Jets(benchmark::State& state) {
  testing::CombatWorld world;
  MakeEight(world);
  std::vector<BulletMovementSystem*> bullets;
  for (int i = 0; i < 100; ++i) {
    GameObject* b = Templates::Instantiate(JetFactory::DefaultBulletTemplate);
    auto* movement = b->GetComponent<BulletMovementSystem>();
    movement->SetClock(&world.clock);
    movement->SetEnabled(true);
    // Fired from either line at the other, so some of them hit.
    b->GetComponent<BulletComponent>()->echo = false;
    bullets.push_back(movement);
  }
  // Rearms the same hundred bullets instead of creating new ones: the tick count and the hit and
  // disposed flags must be cleared along with the pose, or a spent bullet would stay spent.
  auto place = [&] {
    for (int i = 0; i < 100; ++i) {
      const bool fromAttackers = i % 2 == 0;
      bullets[i]->ticks = 0;
      bullets[i]->hit = false;
      bullets[i]->disposed = false;
      // Bullet 9 gets x = 1 * 40 + 2 = 42 and z = 395, turned by 180 degrees: 2 units off the line
      // of the attacker at x = 40. The i % 7 part spreads the shots 0 to 6 units sideways.
      bullets[i]->transform()->SetPositionAndRotation(
          {static_cast<float>(i % 4) * 40.0f + static_cast<float>(i % 7), 300.0f, fromAttackers ? 5.0f : 395.0f},
          Quaternion::Euler(0.0f, fromAttackers ? 0.0f : 180.0f, 0.0f));
    }
  };
  place();
  world.physics->Simulate();
  int steps = 0;
  for (auto _ : state) {
    world.Tick();
    // After 40 ticks the bullets go back to their start, so later iterations keep timing bullets
    // in flight. Placing them and the extra physics step stay out of the measured time.
    if (++steps == 40) {
      state.PauseTiming();
      place();
      world.physics->Simulate();
      steps = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_BulletStep100Bullets8Jets);

}  // namespace
}  // namespace cv

BENCHMARK_MAIN();
