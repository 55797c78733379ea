#pragma once
// Homing missiles are simulated on the server. MissileSyncSystem publishes a
// missile's pose and speed every second tick and its end (explosion, hit,
// miss) on routes of its own ("missile#{0}/...", match/net/match_routes.h);
// on a device MissileRemoteSystem replays them netcode::ReplayDelay ticks
// after their stamps, like a replayed jet.
//
// Both systems see the missile through ISyncedMissile, which the missile's
// own component implements: replay needs only these few operations of it.
#include <cstdint>
#include <string>

#include "combat/sync/replay_events.h"
#include "combat/sync/sync_args.h"
#include "match/net/clock.h"
#include "match/net/router.h"
#include "platform/core/event.h"
#include "platform/scene/game_object.h"

namespace cv {

class TargetableComponent;

class ISyncedMissile {
 public:
  virtual ~ISyncedMissile() = default;
  virtual float GetSpeed() const = 0;
  virtual void SetSpeed(float speed) = 0;
  virtual Event<>& ExplodedEvent() = 0;
  virtual Event<>& HitEvent() = 0;
  virtual Event<bool>& MissedEvent() = 0;
  virtual void Explode() = 0;
  virtual void Miss(bool deflected) = 0;
  // Raises the hit for the missile's listeners only: nothing is damaged.
  virtual void RaiseHit() = 0;
  // Set up as the replay of a launch on another machine.
  virtual void SetupReplay(const std::string& missileId, std::int32_t predictDelay) = 0;
  virtual void SetTarget(TargetableComponent* target) = 0;
  // The targetable id of the current target; -1 for none.
  virtual std::int32_t TargetId() const = 0;
  // The missile type, such as "missile_default".
  virtual std::string TypeId() const = 0;
  virtual void SetVisible(bool visible) = 0;
};

struct MissileRoutes {
  std::string sync, explode, hit, miss;
  static MissileRoutes For(std::int32_t id);
};

class MissileSyncSystem : public Component {
 public:
  MissileSyncSystem() = default;
  MissileSyncSystem(const MissileSyncSystem& other) : Component(other) {}

  void Initialize(Clock* clock, Router* router, std::int32_t id);
  std::int32_t lastTick = 0;

  void OnTick(std::int32_t deltaTick);

 protected:
  void Awake() override;
  void OnEnable() override { Subscribe(); }
  void Start() override { Subscribe(); }
  void OnDisable() override { Unsubscribe(); }

 private:
  void Subscribe();
  void Unsubscribe();

  ISyncedMissile* missile_ = nullptr;
  Clock* clock_ = nullptr;
  Router* router_ = nullptr;
  MissileRoutes routes_;
  EventSubscription<std::int32_t> tick_;
  EventSubscription<> exploded_, hit_;
  EventSubscription<bool> missed_;
};

class MissileRemoteSystem : public Component {
 public:
  // Seconds between the replayed explosion and the object's removal.
  static constexpr float RemoveDelay = 0.5f;

  MissileRemoteSystem() = default;
  MissileRemoteSystem(const MissileRemoteSystem& other) : Component(other) {}

  void Initialize(Clock* clock, Router* router, std::int32_t id);
  std::int32_t Id() const { return id_; }

  Timeline<MissileSyncArgs> snapshots;
  ReplayEvents events;

  void OnTick(std::int32_t deltaTick);
  void Lerp(const MissileSyncArgs& a, const MissileSyncArgs& b, float factor);

 protected:
  void Awake() override;
  void OnEnable() override { Subscribe(); }
  void Start() override { Subscribe(); }
  void OnDisable() override { Unsubscribe(); }

 private:
  void Subscribe();
  void Unsubscribe();

  ISyncedMissile* missile_ = nullptr;
  Clock* clock_ = nullptr;
  Router* router_ = nullptr;
  std::int32_t id_ = -1;
  MissileRoutes routes_;
  bool registered_ = false;
  EventSubscription<std::int32_t> tick_;
};

}  // namespace cv
