#pragma once
// The scene object that drives object sync: every physics step it calls
// SyncManager::PhysicsStep. One exists at a time, kept across scene loads;
// a second removes itself.
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class SyncManagerBinder final : public Component {
 public:
  static constexpr const char* ObjectName = "SyncManagerBinder";
  // Creates the binder unless one exists (needs a running scene runtime).
  static void Ensure();
  static SyncManagerBinder* Instance() { return instance_.Get(); }

 protected:
  void Awake() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  // A handle: a runtime that ends takes its binder with it.
  static inline Ref<SyncManagerBinder> instance_;
};

}  // namespace cv
