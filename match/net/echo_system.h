#pragma once
// Lag-compensation echoes, server only. Every jet and ship gets a
// collision-only copy of itself on the layer "Echo" that stands where the
// object stood netcode::EchoDelay ticks ago (match_routes.h): a device shows
// other objects late and its input lands on the server late, so a player's
// bullets are tested against where that player saw the target.
//
// The echo mirrors only the branches of the source hierarchy that lead to a
// component of one of RelevantTypes (same names, same local placement). The
// list starts with the physics kinds; higher layers append theirs (the
// combat library adds its collision references, which name the real object
// as the owner of a hit).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "match/net/clock.h"
#include "match/net/match_routes.h"
#include "match/timeline/timeline.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "platform/physics/collider_components.h"
#include "platform/scene/game_object.h"

namespace cv {

// Copies the settings a kind declares itself (not those it inherits) from
// one component to another of the same kind. Overloads for other kinds are
// found by argument-dependent lookup where CopyComponent is instantiated.
void CopyDeclaredSettings(const Rigidbody& source, Rigidbody& target);
void CopyDeclaredSettings(const BoxCollider& source, BoxCollider& target);
void CopyDeclaredSettings(const CapsuleCollider& source, CapsuleCollider& target);
void CopyDeclaredSettings(const MeshCollider& source, MeshCollider& target);
void CopyDeclaredSettings(const SphereCollider& source, SphereCollider& target);

// Adds a component of the source's kind to target and copies the settings
// that kind declares.
template <typename T>
T* CopyComponent(GameObject* target, const T& source) {
  T* copy = target->AddComponent<T>();
  CopyDeclaredSettings(source, *copy);
  return copy;
}

class EchoController : public Component {
 public:
  struct Snapshot {
    Quaternion rotation = Quaternion::identity();  // world
    Vector3 position;                              // world
  };

  EchoController() = default;
  EchoController(const EchoController& other) : Component(other), clock_(other.clock_) {}

  void Initialize(Clock* clock);
  void AddSnapshot(std::int32_t tick, const Snapshot& snapshot) { snapshots.Add(tick, snapshot); }

  Timeline<Snapshot> snapshots;

  // The replay step (public so that tests and tools can drive it).
  void OnTick(std::int32_t deltaTick);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Subscribe();
  Clock* clock_ = nullptr;
  EventSubscription<std::int32_t> tickSubscription_;
};

// One object of the echo while it is being built; its object is made on
// first use.
class EchoNode {
 public:
  GameObject* Value();
  bool IsNull() const { return !value_; }
  GameObject* Get() const { return value_.Get(); }

 private:
  Ref<GameObject> value_;
};

class EchoSystem : public Component {
 public:
  static constexpr std::int32_t Delay = netcode::EchoDelay;

  struct RelevantType {
    std::string name;
    // The components of this kind on one object, in order.
    std::function<std::vector<const Component*>(const GameObject&)> find;
    std::function<void(GameObject& target, const Component& source)> copy;
  };
  // In copy order: rigid body, box, capsule, mesh and sphere colliders, then
  // whatever AddRelevantType appended.
  static const std::vector<RelevantType>& RelevantTypes();
  // Appends a kind once (a second call for the same name does nothing).
  template <typename T>
  static void AddRelevantType(std::string name) {
    AddRelevantType(RelevantType{
        std::move(name),
        [](const GameObject& o) {
          std::vector<const Component*> out;
          for (T* c : o.GetComponents<T>()) out.push_back(c);
          return out;
        },
        [](GameObject& target, const Component& source) { CopyComponent(&target, static_cast<const T&>(source)); }});
  }
  static void AddRelevantType(RelevantType type);

  EchoSystem() = default;
  EchoSystem(const EchoSystem& other) : Component(other), clock(other.clock) {}

  Clock* clock = nullptr;  // the match clock, authored

  EchoController* controller() const { return controller_.Get(); }

  // The echo of source's hierarchy; empty when nothing in it is relevant.
  static EchoNode InstantiateEcho(const GameObject& source);

  // The recording step (public so that tests and tools can drive it).
  void OnTick(std::int32_t deltaTick);

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Build();
  void Subscribe();

  Ref<EchoController> controller_;
  bool built_ = false;
  EventSubscription<std::int32_t> tickSubscription_;
};

}  // namespace cv
