#pragma once
// The server owns every jet. JetSyncSystem (server) publishes a jet's pose
// every second tick and each of its combat events on the jet's routes;
// JetRemoteSystem (device, every jet but the own one) replays them
// netcode::ReplayDelay ticks after the server's stamp: poses interpolated
// between snapshots, events run at their tick. The own jet listens on the
// same routes through its rollback system, which reuses JetRoutes and the
// records here. The routes ("jet#{0}/...", {0} the jet's seat index) and
// their payloads are in the wire table, match/net/match_routes.h.
#include <cstdint>
#include <string>

#include "combat/jets/jet_system.h"
#include "combat/sync/missile_sync.h"
#include "combat/sync/replay_events.h"
#include "combat/sync/sync_args.h"
#include "match/net/clock.h"
#include "match/net/router.h"

namespace cv {

class FlareComponent;
class HealthComponent;
class JetEnhancementSystem;
class JetFlareSystem;
class JetMissileSystem;
class MachineGunComponent;
class MissileComponent;
class JetWeaponData;
class MachineGunSystem;
class PhysicsComponent;
class BulletComponent;

struct JetRoutes {
  std::string sync, shootMissile, damage, heal, useFlare, useEnhancement;
  static JetRoutes For(std::int32_t id);
};

class JetSyncSystem : public JetSystem {
 public:
  Clock* clock = nullptr;  // authored with the jet
  std::int32_t id = 0;     // the jet's sync id, authored with the jet
  Router* router = nullptr;
  std::int32_t lastTick = 0;

  JetSyncSystem() = default;
  JetSyncSystem(const JetSyncSystem& other)
      : JetSystem(other), clock(other.clock), id(other.id), router(other.router) {}

  // Process-wide, never reset: remote missile ids stay unique over every
  // match one server hosts.
  static std::int32_t NextMissileRemoteId() { return nextMissileRemoteId_; }

  void Initialize(Router* newRouter) { router = newRouter; }

  void OnTick(std::int32_t deltaTick);
  // A missile launched by this jet (JetMissileSystem::OnShot while enabled):
  // gives it a remote id, starts its sync and tells the devices. Returns the
  // remote id.
  std::int32_t HandleMissileShot(GameObject& missile, std::int32_t shotIndex);

 protected:
  void Awake() override;
  void OnEnable() override { Subscribe(); }
  void Start() override { Subscribe(); }
  void OnDisable() override { Unsubscribe(); }

 private:
  void Subscribe();
  void Unsubscribe();

  static inline std::int32_t nextMissileRemoteId_ = 0;

  JetRoutes routes_;
  Ref<FlareComponent> flare_;
  Ref<HealthComponent> health_;
  Ref<MachineGunComponent> machineGun_;
  Ref<PhysicsComponent> physics_;
  Ref<JetMissileSystem> missiles_;
  Ref<JetEnhancementSystem> enhancements_;
  EventSubscription<std::int32_t> tick_;
  EventSubscription<const DamageSource&, float> damaged_;
  EventSubscription<float> healed_;
  EventSubscription<const std::string&> flareShot_;
  EventSubscription<const std::string&> enhancementApplied_;
  EventSubscription<MissileComponent*, std::int32_t> missileShot_;
};

class JetRemoteSystem : public JetSystem {
 public:
  // Ticks ahead a replayed missile of another jet predicts its position.
  static constexpr std::int32_t MissilePredictDelay = 32;

  Clock* clock = nullptr;     // authored with the jet
  Router* router = nullptr;   // authored with the jet
  std::int32_t id = 0;        // authored with the jet
  // The missile object a replayed launch instantiates; when unset, the
  // template named by the weapon data's missilePrefab.
  Ref<GameObject> missileTemplate;
  const JetWeaponData* jetWeaponData = nullptr;  // authored with the jet

  JetRemoteSystem() = default;
  JetRemoteSystem(const JetRemoteSystem& other)
      : JetSystem(other), clock(other.clock), router(other.router), id(other.id),
        missileTemplate(other.missileTemplate), jetWeaponData(other.jetWeaponData) {}

  Timeline<JetSyncArgs> snapshots;
  ReplayEvents events;

  void OnTick(std::int32_t deltaTick);
  void Lerp(const JetSyncArgs& a, const JetSyncArgs& b, float factor);
  // The replay of a launch; the missile object, or null without a template.
  GameObject* ReplayMissileLaunch(std::int32_t tick, const JetShootMissileArgs& args);

 protected:
  void Awake() override;
  void OnEnable() override { Subscribe(); }
  void Start() override { Subscribe(); }
  void OnDisable() override { Unsubscribe(); }

 private:
  void Subscribe();
  void Unsubscribe();

  JetRoutes routes_;
  bool registered_ = false;
  Ref<HealthComponent> health_;
  Ref<MachineGunComponent> machineGun_;
  Ref<PhysicsComponent> physics_;
  Ref<TeamComponent> team_;
  Ref<JetFlareSystem> flares_;
  Ref<JetEnhancementSystem> enhancements_;
  Ref<MachineGunSystem> gun_;
  EventSubscription<std::int32_t> tick_;
  EventSubscription<BulletComponent*> bulletShot_;
};

}  // namespace cv
