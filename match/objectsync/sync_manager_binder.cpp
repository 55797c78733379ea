/*
 * Keeps one scene object that steps SyncManager: Ensure creates it, Awake claims the shared
 * handle, and OnDestroy releases the handle so that a later Ensure can create another.
 */
#include "match/objectsync/sync_manager_binder.h"

#include "match/objectsync/sync_manager.h"
#include "platform/scene/game_object.h"
#include "platform/scene/runtime.h"

namespace cv {

void SyncManagerBinder::Ensure() {
  if (instance_ || Runtime::Current() == nullptr) return;
  GameObject* go = GameObject::Create(ObjectName);
  go->AddComponent<SyncManagerBinder>();
  DontDestroyOnLoad(go);
}

void SyncManagerBinder::Awake() {
  if (instance_ && instance_.Get() != this) {
    SetEnabled(false);
    Destroy(gameObject());
    return;
  }
  instance_ = Ref<SyncManagerBinder>(this);
}

void SyncManagerBinder::FixedUpdate() {
  // A duplicate awaiting destruction must not add a second tick to the step.
  if (instance_.Get() == this) SyncManager::PhysicsStep();
}

void SyncManagerBinder::OnDestroy() {
  if (instance_.Get() == this) instance_.Reset();
}

}  // namespace cv
