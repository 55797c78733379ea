#pragma once
// The convoy: ships sailing their routes (FollowPath), each made of
// destructible parts. The server simulates the parts' health; its
// ShipSyncSystem tells the devices which part fell and their
// ShipRemoteSystem destroys it there (ship_sync.h), through the same health
// events, so the match rules count the same parts and ships everywhere.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "combat/convoy/follow_path.h"
#include "combat/data/ship_data.h"
#include "combat/health/health_component.h"
#include "combat/jets/components_container.h"
#include "combat/jets/jet_system.h"
#include "combat/jets/targeting.h"
#include "match/flow/match_events.h"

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
