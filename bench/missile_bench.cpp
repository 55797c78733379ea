// Per-tick cost of missile guidance: one flight step of a homing missile
// (turn towards its target, accelerate, move), and the same for 16 missiles,
// the most a full match keeps in the air at once.
#include <benchmark/benchmark.h>

#include <vector>

#include "combat/weapons/missile_guidance.h"

namespace cv {
namespace {

MissileGuidance::Params Params() { return {0.5f, 60.0f, 0.3f, 300.0f}; }

void BM_MissileGuidanceStep(benchmark::State& state) {
  MissileGuidance::State missile;
  missile.speed = 200.0f;
  missile.ticks = MissileGuidance::FollowTick;
  Vector3 target{100.0f, 20.0f, 800.0f};
  for (auto _ : state) {
    MissileGuidance::Step(missile, Params(), &target);
    // Keep it homing: stay clear of the expiry and keep the target ahead.
    missile.ticks = MissileGuidance::FollowTick;
    target.z = missile.position.z + 800.0f;
    benchmark::DoNotOptimize(missile);
  }
}
BENCHMARK(BM_MissileGuidanceStep);

void BM_MissileGuidanceStep16(benchmark::State& state) {
  std::vector<MissileGuidance::State> missiles(16);
  std::vector<Vector3> targets(16);
  for (std::size_t i = 0; i < missiles.size(); ++i) {
    missiles[i].position = {static_cast<float>(i) * 30.0f, 100.0f, 0.0f};
    missiles[i].speed = 200.0f;
    missiles[i].ticks = MissileGuidance::FollowTick;
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < missiles.size(); ++i) {
      targets[i] = missiles[i].position + Vector3{50.0f, 10.0f, 800.0f};
      MissileGuidance::Step(missiles[i], Params(), &targets[i]);
      missiles[i].ticks = MissileGuidance::FollowTick;
    }
    benchmark::DoNotOptimize(missiles.data());
  }
}
BENCHMARK(BM_MissileGuidanceStep16);

}  // namespace
}  // namespace cv

BENCHMARK_MAIN();
