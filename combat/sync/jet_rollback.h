#pragma once
// The own jet on a device is predicted: its input flies it here at once,
// while the server flies the same input CompareDelay (netcode::RollbackDelay,
// 12) ticks later and publishes the result on the jet's routes.
// JetRollbackSystem records the prediction after every simulated tick,
// compares each server snapshot at tick T with the prediction for
// T - CompareDelay, and when they are `tolerance` or more apart snaps
// the jet to the server and re-simulates the stored input up to now.
//
// It also takes the server's damage and heal for the own jet (CompareDelay
// after their stamp) and hands each locally launched missile over to the server's
// copy once the launch event arrives. The own jet's weapons deal no damage
// here: all of it comes from the server.
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "combat/jets/jet_system.h"
#include "combat/sync/jet_sync.h"
#include "combat/sync/replay_events.h"
#include "combat/sync/sync_args.h"
#include "match/net/clock.h"
#include "match/net/match_routes.h"
#include "match/net/router.h"
#include "match/timeline/timeline.h"

namespace cv {

class BulletComponent;
class HealthComponent;
class InputComponent;
class JetMissileSystem;
class MachineGunSystem;
class MissileComponent;
class PhysicsComponent;

class JetRollbackSystem : public JetSystem {
 public:
  // The server's state at T matches the prediction for T - CompareDelay.
  static constexpr std::int32_t CompareDelay = netcode::RollbackDelay;
  // A handed-over missile is blended to the server's launch pose until the
  // launch tick plus this, when its remote replay takes over.
  static constexpr std::int32_t MissileBlendTicks = netcode::ReplayDelay;

  // World units; the debug option "RollbackThreshold" changes it.
  static inline float tolerance = 5.0f;
  // Corrections and snapshots found within tolerance since the last Initialize.
  static inline std::int32_t rollbackCount = 0;
  static inline std::int32_t fineCount = 0;

  using MissileCallback = std::function<void(std::int32_t tick, const JetShootMissileArgs& args)>;

  Clock* clock = nullptr;    // authored with the jet
  Router* router = nullptr;  // authored with the jet
  std::int32_t rollbackLimit = 60;
  std::int32_t id = 0;

  // Predicted states: rotation, position and velocity only.
  Timeline<JetSyncArgs> snapshots;
  ReplayEvents events;
  std::unordered_map<std::int32_t, MissileCallback> missileCallbacks;

  JetRollbackSystem() = default;
  JetRollbackSystem(const JetRollbackSystem& other)
      : JetSystem(other), clock(other.clock), router(other.router), rollbackLimit(other.rollbackLimit) {}

  void Initialize(std::int32_t newId);

  // The handlers (public so that tests can drive them without a network).
  void OnTick(std::int32_t deltaTick);
  void HandleSync(std::int32_t tick, const JetSyncArgs& args);
  void HandleShootMissile(std::int32_t tick, const JetShootMissileArgs& args);
  // A missile this jet launched here: it deals nothing and waits for the
  // server's launch event of its shot index.
  void HandleLocalMissile(MissileComponent* missile, std::int32_t shotIndex);

 protected:
  void Awake() override;
  void OnEnable() override { Subscribe(); }
  void Start() override { Subscribe(); }
  void OnDisable() override { Unsubscribe(); }

 private:
  void Subscribe();
  void Unsubscribe();
  void Record();
  static void HandOver(Clock* clock, Router* router, Ref<GameObject> missile, std::int32_t tick,
                       const JetShootMissileArgs& args);

  JetRoutes routes_;
  bool registered_ = false;
  Ref<HealthComponent> health_;
  Ref<InputComponent> input_;
  Ref<PhysicsComponent> physics_;
  Ref<JetMissileSystem> missiles_;
  Ref<MachineGunSystem> gun_;
  EventSubscription<std::int32_t> tick_;
  EventSubscription<> lateSnapshot_;
  EventSubscription<BulletComponent*> bulletShot_;
  EventSubscription<MissileComponent*, std::int32_t> missileShot_;
};

}  // namespace cv
