/*
 * Holds the one per-frame dispatcher and feeds its queue: callers push actions, and Update runs
 * them by ticking the queue each frame. Initialize stores the instance before handing it to the
 * lazy default dispatcher, and OnDestroy detaches it again.
 */
#include "shell/core/frame_thread_dispatcher.h"

#include "shell/core/singleton.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"

namespace cv {

namespace {
// Built on first use, so it does not depend on the initialization order of statics in other files.
Ref<FrameThreadDispatcher>& InstanceRef() {
  static Ref<FrameThreadDispatcher> instance;
  return instance;
}
}  // namespace

FrameThreadDispatcher* FrameThreadDispatcher::Instance() { return InstanceRef().Get(); }

void FrameThreadDispatcher::Initialize() {
  InstanceRef() = Create();
  // Any other kind of default dispatcher is left as it is.
  if (auto* lazy = dynamic_cast<LazyDispatcher*>(ThreadDispatcher::defaultDispatcher()))
    lazy->SetDispatcher(InstanceRef().Get());
}

FrameThreadDispatcher* FrameThreadDispatcher::Create() {
  GameObject* object = GameObject::Create(FullTypeName(typeid(MainThreadDispatcher)));
  auto* dispatcher = object->AddComponent<FrameThreadDispatcher>();
  DontDestroyOnLoad(object);
  return dispatcher;
}

void FrameThreadDispatcher::Dispatch(Action action) { queue_.Push(std::move(action)); }

void FrameThreadDispatcher::DispatchAfter(float seconds, Action action) {
  // Checked here because the wrapping step pushed below is never empty itself.
  if (!action) return;
  // The lambda is mutable so that the stored action can be moved on, not copied.
  queue_.Push([this, seconds, action = std::move(action)]() mutable { queue_.Schedule(seconds, std::move(action)); });
}

void FrameThreadDispatcher::Update() { queue_.Tick(Time::deltaTime()); }

// Work dispatched after this goes back to the lazy buffer instead of a dead
// component.
void FrameThreadDispatcher::OnDestroy() {
  if (auto* lazy = dynamic_cast<LazyDispatcher*>(ThreadDispatcher::defaultDispatcher())) lazy->DetachDispatcher(this);
}

}  // namespace cv
