#include "match/objectsync/sync_manager_binder.h"

#include "match/objectsync/sync_manager.h"
#include "platform/scene/game_object.h"
#include "platform/scene/runtime.h"

namespace cv {

void SyncManagerBinder::Ensure() {
  if (instance_ != nullptr || Runtime::Current() == nullptr) return;
  GameObject* go = GameObject::Create(ObjectName);
  go->AddComponent<SyncManagerBinder>();
  DontDestroyOnLoad(go);
}

void SyncManagerBinder::Awake() {
  if (instance_ != nullptr && instance_ != this) {
    SetEnabled(false);
    Destroy(gameObject());
    return;
  }
  instance_ = this;
}

void SyncManagerBinder::FixedUpdate() {
  if (instance_ == this) SyncManager::PhysicsStep();
}

void SyncManagerBinder::OnDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

}  // namespace cv
