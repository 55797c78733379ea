// Bullets are probes of the physics world, tested against the jets and ships
// each step rather than kept in its broadphase, and posed as they move rather
// than by the walk over every collider. The same match, replayed with
// them as ordinary triggers, must land the same hits in the same order for the
// same damage.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "combat/health/health_component.h"
#include "combat/jets/flight_systems.h"
#include "combat/match/match_controller_server.h"
#include "combat/testing/server_match.h"
#include "combat/weapons/guns.h"
#include "match/net/net_time.h"

namespace cv {
namespace {

struct Replay {
  std::vector<std::string> damage;  // "tick jet shooter type amount", in the order dealt
  int gunHits = 0;
  int shots = 0;
  int kills = 0;
};

// Eight computer-flown jets for 90 simulated seconds; with `probes` false
// every bullet goes back into the broadphase and the sync walk the moment it
// is fired.
Replay PlayMatch(bool probes) {
  constexpr int kJets = 8;
  Replay replay;
  {
    testing::ServerMatch match({.jets = kJets, .seed = 11});
    MatchControllerServer* controller = match.controller();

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
          if (auto* sphere = bullet ? bullet->GetComponent<SphereCollider>() : nullptr; sphere && !probes) {
            sphere->SetIsProbe(false);
            sphere->SetPosedByOwner(false);  // and synced by the walk, as any collider
          }
        });
    }
    for (int f = 0; f < 90 * 40; ++f) match.Step();
    replay.kills = controller->KillCount();
    damaged.clear();
    shots.clear();
  }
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
