#pragma once
// What can be locked on to, and the lock of each jet. A jet's choice travels
// in its input (targetId), so every machine that simulates the jet rebuilds
// the same lock from the same snapshots, tick by tick.
#include <cstdint>
#include <utility>
#include <vector>

#include "combat/jets/jet_system.h"
#include "combat/data/jet_tuning_data.h"
#include "match/net/input_component.h"

namespace cv {

class MissileComponent;
class HealthComponent;
class NameComponent;
class PhysicsComponent;

enum class Icon : std::int32_t { Default = 0, Objective = 1 };

class TargetableComponent;

// The enabled targetables with an id of 0 or more, in the order they joined.
class TargetablePool {
 public:
  using Entry = std::pair<std::int32_t, TargetableComponent*>;
  TargetableComponent* Find(std::int32_t id) const {
    // Entries keep the id they joined with, never below 0: a jet without a
    // lock asks for -1 every tick.
    if (id < 0) return nullptr;
    for (const Entry& e : entries_)
      if (e.first == id) return e.second;
    return nullptr;
  }
  bool Contains(std::int32_t id) const { return Find(id) != nullptr; }
  std::size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  friend class TargetableComponent;
  std::vector<Entry> entries_;
};

class TargetableComponent : public Component {
 public:
  static TargetablePool& Pool();

  Icon icon = Icon::Default;
  bool showDirection = true;
  bool showInfo = true;
  bool showLeadingIndicator = true;
  bool showReticle = true;
  std::int32_t id = -1;
  Ref<Transform> center;  // the aim point; the object itself when unset
  std::vector<MissileComponent*> missiles;
  std::int32_t lockCount = 0;

  Event<MissileComponent*> OnMissileAdded;
  Event<MissileComponent*> OnMissileRemoved;

  Vector3 Position() const { return center ? center->position() : transform()->position(); }
  bool HasLock() const { return lockCount > 0; }
  bool HasMissile() const { return !missiles.empty(); }
  // Nearest to the centre; on a tie the later one in the list.
  MissileComponent* ClosestMissile() const;
  void AddMissile(MissileComponent* m);
  void RemoveMissile(MissileComponent* m);
  void AddLock() { ++lockCount; }
  void RemoveLock() { --lockCount; }

  HealthComponent* GetHealthComponent() const;
  NameComponent* GetNameComponent() const { return name_.Get(); }
  TeamComponent* GetTeamComponent() const { return team_.Get(); }
  // The target's flight state, for the gun's lead; none for ship parts.
  PhysicsComponent* GetPhysicsComponent() const;

 protected:
  void Awake() override;
  // A second enabled targetable with the same id stays out of the pool (logged).
  void OnEnable() override;
  void OnDisable() override;

 private:
  Ref<HealthComponent> health_;
  Ref<NameComponent> name_;
  Ref<TeamComponent> team_;
  RefBase physics_;
  bool pooled_ = false;
};

class TargetComponent : public Component {
 public:
  float timeLocking = 0.0f;    // seconds the current target has been held
  float timeUnlocking = 0.0f;  // seconds the proposed target has been proposed
  bool disableMachineGun = false;

  TargetableComponent* CurrentTarget() const { return currentTarget_.Get(); }
  // A change moves the lock count from the old target to the new one and
  // restarts timeLocking; setting the same target changes nothing.
  void SetCurrentTarget(TargetableComponent* target);
  TargetableComponent* NextTarget() const { return nextTarget_.Get(); }
  void SetNextTarget(TargetableComponent* target);

 private:
  Ref<TargetableComponent> currentTarget_;
  Ref<TargetableComponent> nextTarget_;
};

// Keeps the lock slightly beyond the cone and range in which targets are
// proposed (by `tolerance`).
class JetTargetSystem : public JetSystem {
 public:
  const JetWeaponData* jetWeaponData = nullptr;
  float tolerance = 0.05f;
  Ref<Transform> jetTransform;
  float minCos = 1.0f;
  float maxDistance = 0.0f;

  void SystemSetup() override;
  void HandleInput(const InputComponent::Snapshot& s);
  TargetComponent* GetTargetComponent() const { return targetComponent_.Get(); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override { snapshot_.Reset(); }

 private:
  Ref<InputComponent> inputComponent_;
  Ref<TargetComponent> targetComponent_;
  EventSubscription<const InputComponent::Snapshot&> snapshot_;
};

}  // namespace cv
