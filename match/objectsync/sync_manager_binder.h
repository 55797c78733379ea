#pragma once
// The scene object that drives object sync: every physics step it calls
// SyncManager::PhysicsStep. One exists at a time, kept across scene loads;
// a second removes itself.
#include "platform/scene/component.h"

namespace cv {

class SyncManagerBinder final : public Component {
 public:
  static constexpr const char* ObjectName = "SyncManagerBinder";
  // Creates the binder unless one exists (needs a running scene runtime).
  static void Ensure();
  static SyncManagerBinder* Instance() { return instance_; }

 protected:
  void Awake() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  static inline SyncManagerBinder* instance_ = nullptr;
};

}  // namespace cv
