// Bullets are probes of the physics world, tested against the jets and ships
// each step rather than kept in its broadphase. The same match, replayed with
// them as ordinary triggers, must land the same hits in the same order for the
// same damage.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "combat/data/jet_tuning_data.h"
#include "combat/health/health_component.h"
#include "combat/jets/flight_systems.h"
#include "combat/match/match_controller_server.h"
#include "combat/match/server_match_scene.h"
#include "combat/weapons/guns.h"
#include "match/net/net_time.h"
#include "match/net/router.h"
#include "match/net/transport.h"
#include "match/server/match_context.h"
#include "match/server/velmora_server.h"
#include "platform/physics/physics.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

class NoWire final : public Transport {
 public:
  void Send(std::span<const std::uint8_t>, DeliveryMode) override {}
};

class NoBackend final : public IVelmoraServer {
 public:
  Task<std::string> RpcBytes(const std::string&, const std::string&, std::string) override {
    return Task<std::string>::FromResult(protos::EndMatchResponse().SerializeAsString());
  }
};

struct Replay {
  std::vector<std::string> damage;  // "tick jet shooter type amount", in the order dealt
  int gunHits = 0;
  int shots = 0;
  int kills = 0;
};

// Eight computer-flown jets for 90 simulated seconds; with `probes` false
// every bullet goes back into the broadphase the moment it is fired.
Replay PlayMatch(bool probes) {
  Replay replay;
  NoWire wire;
  Router router;
  router.SetTransport(&wire);
  router.OnEnable();
  NoBackend backend;
  {
    NetTime::Reset();
    Runtime runtime(Runtime::ClockKind::Manual);
    Physics physics;
    MatchContext context;
    context.router = &router;
    context.velmoraServer = &backend;
    context.matchStartTimestamp = 0;
    constexpr int kJets = 8;
    for (int i = 0; i < kJets; ++i) {
      protos::MatchPlayer* p = context.matchInfo.add_players();
      p->set_attacker(i % 2 == 0);
      p->set_aircraftid("aircraft_a");
    }
    ServerMatchSceneOptions options;
    options.jetCount = kJets;
    options.convoyEta = 400.0f;
    options.lives = 1000;
    RandomSource random(11);
    options.random = &random;
    options.context = context;
    MatchControllerServer* controller = nullptr;
    SceneManager::RegisterScene("BulletReplay", [&](Scene& scene) { controller = BuildServerMatchScene(scene, options); });
    SceneManager::LoadScene("BulletReplay");

    std::vector<EventSubscription<const DamageSource&, float>> damaged;
    std::vector<EventSubscription<BulletComponent*>> shots;
    for (int i = 0; i < kJets; ++i) {
      JetSystemsController* jet = controller->GetJet(i);
      if (auto* health = jet->GetComponent<HealthComponent>())
        damaged.emplace_back(health->OnDamaged, [&replay, i](const DamageSource& source, float amount) {
          replay.damage.push_back(std::to_string(NetTime::tick) + " " + std::to_string(i) + " " +
                                  std::to_string(source.jetIndex) + " " +
                                  std::to_string(static_cast<int>(source.damageType)) + " " + std::to_string(amount));
          if (source.damageType == DamageType::MachineGun) ++replay.gunHits;
        });
      if (auto* gun = jet->GetComponent<MachineGunSystem>())
        shots.emplace_back(gun->OnShot, [&replay, probes](BulletComponent* bullet) {
          ++replay.shots;
          if (auto* sphere = bullet ? bullet->GetComponent<SphereCollider>() : nullptr; sphere && !probes)
            sphere->SetIsProbe(false);
        });
    }
    for (int f = 0; f < 90 * 40; ++f) {
      runtime.Step(0.025);
      physics.Simulate();
    }
    replay.kills = controller->KillCount();
    damaged.clear();
    shots.clear();
  }
  router.OnDisable();
  SceneManager::UnregisterAll();
  return replay;
}

TEST(BulletReplayTest, ProbeBulletsLandTheHitsOfTriggerBullets) {
  const Replay triggers = PlayMatch(false);
  const Replay probes = PlayMatch(true);
  // The match is a real one: the guns fired and hit.
  EXPECT_GT(triggers.shots, 500);
  EXPECT_GT(triggers.gunHits, 10);
  EXPECT_EQ(probes.shots, triggers.shots);
  EXPECT_EQ(probes.damage, triggers.damage);
  EXPECT_EQ(probes.kills, triggers.kills);
}

}  // namespace
}  // namespace cv
