#pragma once
// A component: behaviour attached to a game object. Derive from it and
// override the callbacks you need; the runtime calls them in this order:
//   Awake       once, when the object is first active in a loaded scene (inside
//               AddComponent for an active object);
//   OnEnable    each time it becomes enabled and active;
//   Start       once, before its first FixedUpdate/Update;
//   FixedUpdate every fixed step; Update, LateUpdate and OnGUI every frame
//               (OnGUI draws the immediate-mode GUI, platform/ui/immediate_gui.h);
//   OnDisable   each time it stops being enabled and active (its routines stop);
//   OnDestroy   once, when destroyed (only if Awake ran);
//   OnApplicationPause/OnApplicationFocus/OnApplicationQuit when the runtime raises them;
//   OnTransformParentChanged when its object or one above it gets a new parent.
// An exception thrown from a callback is logged to the console and the rest
// of the frame goes on.
//
// Cloning (Instantiate) copies a component with its copy constructor; Ref<T>
// members are pointed at the clones. A component that cannot be copied
// overrides Clone().
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/routine.h"
#include "platform/scene/object.h"

namespace cv {

class GameObject;
class Transform;

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& other);
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  const std::string& name() const override;
  void SetName(std::string name) override;
  Transform* transform() const { return transform_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object is active in a loaded scene.
  bool isActiveAndEnabled() const { return enableCalled_; }

  // Shortcuts to the game object's lookups.
  template <typename T> T* GetComponent() const;
  template <typename T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <typename T> T* GetComponentInParent() const;

  // Frame-stepped routines hosted by this component. The routine runs at once
  // up to its first wait. It stops when this component is disabled, its
  // object deactivated, or either destroyed. Starting on an inactive host
  // logs an error and returns 0.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineId id) const;

  // A new, unattached copy for Instantiate; the default uses the copy
  // constructor of the type given to AddComponent.
  virtual std::unique_ptr<Component> Clone() const;

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // These four tell the runtime, when they are the ones called, that the
  // type has no such callback: it stops calling them.
  virtual void FixedUpdate();
  virtual void Update();
  virtual void LateUpdate();
  virtual void OnGUI();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnTransformParentChanged() {}

 private:
  friend class GameObject;
  friend struct SceneInternals;
  using CloneFn = std::unique_ptr<Component> (*)(const Component&);

  GameObject* gameObject_ = nullptr;
  Transform* transform_ = nullptr;  // its object's, which it keeps for life
  CloneFn cloneFn_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  bool isTransform_ = false;
  std::uint8_t lacks_ = 0;  // the per-frame callbacks its type does without
  int registryIndex_ = -1;
};

}  // namespace cv
