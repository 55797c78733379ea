#pragma once
// The convoy: ships sailing their routes (FollowPath), each made of
// destructible parts. The server simulates the parts' health and tells the
// devices which part fell on "ship#{0}/destroyPart" (ShipSyncSystem); every
// device destroys that part 16 ticks after the server's tick
// (ShipRemoteSystem) through the same health events, so the match rules
// count the same parts and ships everywhere.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "combat/convoy/follow_path.h"
#include "combat/convoy/ship_data.h"
#include "combat/health/health_component.h"
#include "combat/jets/components_container.h"
#include "combat/jets/jet_system.h"
#include "combat/jets/targeting.h"
#include "combat/sync/replay_events.h"
#include "match/flow/match_events.h"
#include "match/net/match_routes.h"
#include "match/net/router.h"

namespace cv {

class ShipPart : public Component {
 public:
  Ref<GameObject> aftermath;  // optional, shown once the part is destroyed
  Ref<HealthComponent> healthComponent;
  std::int32_t index = 0;  // position in its ship, authored

  ShipPart() = default;
  ShipPart(const ShipPart& other)
      : Component(other), aftermath(other.aftermath), healthComponent(other.healthComponent), index(other.index) {}

  TargetableComponent* GetTargetableComponent() const { return targetable_.Get(); }

  void SetHealth(float health);

  Event<std::int32_t, const DamageSource&> OnDestroyed;

 protected:
  void Awake() override;
  void OnEnable() override { Subscribe(); }
  void Start() override { Subscribe(); }
  void OnDisable() override { destroyed_.Reset(); }

 private:
  void Subscribe();
  void HandleDestroyed(const DamageSource& source);
  Ref<TargetableComponent> targetable_;
  EventSubscription<const DamageSource&> destroyed_;
};

class Ship : public GameComponent<Ship> {
 public:
  static constexpr float SinkDepth = 30.0f;     // units
  static constexpr float SinkDuration = 10.0f;  // seconds

  const ShipData* data = nullptr;  // authored
  std::vector<Ref<ShipPart>> parts;  // authored, in index order
  Ref<Component> radarEntity;        // the ship's radar marker
  Ref<TargetableComponent> targetableComponent;
  Ref<FollowPath> followPath;

  Ship() = default;
  Ship(const Ship& other)
      : GameComponent<Ship>(other), data(other.data), parts(other.parts), radarEntity(other.radarEntity),
        targetableComponent(other.targetableComponent), followPath(other.followPath) {}

  std::int32_t AlivePartCount = 0;
  bool IsSinking() const { return sinking_; }

  // Every part gets this health and maximum health and one life.
  void Initialize(float partHealth);

  Event<const DamageSource&> OnPartDestroyed;
  Event<const DamageSource&> OnDestroyed;

 protected:
  void OnEnable() override { Subscribe(); }
  void Start() override;
  void Update() override;
  void OnDisable() override { partSubscriptions_.clear(); }

 private:
  void Subscribe();
  void HandlePartDestroyed(std::int32_t index, const DamageSource& source);

  std::vector<std::unique_ptr<EventSubscription<std::int32_t, const DamageSource&>>> partSubscriptions_;
  bool sinking_ = false;
  float sinkElapsed_ = 0.0f;
  Vector3 sinkFrom_;
};

struct ShipRoutes {
  static std::string DestroyPart(std::int32_t id) { return routes::ObjectRoute(routes::ShipDestroyPart, id); }
};

// Server: tells the devices which part fell.
class ShipSyncSystem : public Component {
 public:
  std::int32_t id = 0;  // the ship's sync id, authored, the same on every machine
  Router* router = nullptr;
  Ref<Ship> ship;

  ShipSyncSystem() = default;
  ShipSyncSystem(const ShipSyncSystem& other) : Component(other), id(other.id), router(other.router), ship(other.ship) {}

  void Initialize(Router* newRouter);
  const std::string& RouteDestroyPart() const { return routeDestroyPart_; }

 protected:
  void Awake() override;
  void OnEnable() override { Subscribe(); }
  void Start() override { Subscribe(); }
  void OnDisable() override { subscriptions_.clear(); }

 private:
  void Subscribe();
  std::string routeDestroyPart_;
  std::vector<std::unique_ptr<EventSubscription<std::int32_t, const DamageSource&>>> subscriptions_;
};

// Device: destroys the part the server names, 16 ticks after the server did.
class ShipRemoteSystem : public Component {
 public:
  // Enough to destroy any part, whatever its health.
  static constexpr float DestroyDamage = 9999.0f;

  Router* router = nullptr;  // authored
  std::int32_t id = 0;       // authored
  Ref<Ship> ship;
  ReplayEvents events;

  ShipRemoteSystem() = default;
  ShipRemoteSystem(const ShipRemoteSystem& other)
      : Component(other), router(other.router), id(other.id), ship(other.ship) {}

 protected:
  void Awake() override;
  void OnEnable() override { Register(); }
  void Start() override { Register(); }
  void Update() override;
  void OnDisable() override;

 private:
  void Register();
  std::string route_;
};

// Lets jet systems run on a convoy part (the earlier host-based controller
// sets parts up this way).
class ConvoyPartVisuals final : public IGameplayAircraftVisuals {
 public:
  ConvoyPartVisuals(CollisionReference* collisionReference, Transform* node)
      : collisionReference_(collisionReference), node_(node) {}
  Transform* NextMissilePortTransform(std::int32_t) override { return nullptr; }
  Transform* NextGunSlotTransform(std::int32_t) override { return nullptr; }
  Transform* GetJetTransform() override { return node_.Get(); }
  CollisionReference* GetJetCollisionReference() override { return collisionReference_.Get(); }

 private:
  Ref<CollisionReference> collisionReference_;
  Ref<Transform> node_;
};

class ConvoyPartSystemsController : public SystemsController {
 public:
  Ref<CollisionReference> collisionReference;  // authored

  ConvoyPartSystemsController() = default;
  ConvoyPartSystemsController(const ConvoyPartSystemsController& other)
      : SystemsController(other), collisionReference(other.collisionReference) {}

  void Setup(std::shared_ptr<GameplayJetData> gameplayJetData) override;

 private:
  std::unique_ptr<ConvoyPartVisuals> visuals_;
};

}  // namespace cv
