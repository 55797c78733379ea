#include "app/ui/view.h"

#include <stdexcept>

#include "platform/tween/tween_shortcuts.h"
#include "platform/render/camera.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace cv {

void View::Destroy() {
  if (GameObject* go = gameObject()) cv::Destroy(go);
}

void RegularView::OnInstantiate() {
  if (group) group->SetAlpha(0.0f);
}

void RegularView::AddAsSubview(View* parentView) {
  parentView_ = parentView;
  // Keeps the local placement: the view's layout is authored relative to its parent.
  Transform* target = parentView ? parentView->transform() : nullptr;
  if (auto* rect = GetComponent<RectTransform>()) rect->SetParent(target, false);
  else transform()->SetParent(target, false);
}

float RegularView::GetDepth() const {
  if (!parentView_) throw std::logic_error("RegularView cannot be a root view in the hierarchy.");
  return parentView_->GetDepth();
}

void RegularView::OnEnable() {
  if (!group) return;
  group->SetAlpha(0.0f);
  StartRoutine(FadeIn());
}

void RegularView::OnDisable() {
  if (!group) return;
  group->SetAlpha(0.0f);
  DOTween::Kill(group.Get(), true);
}

Routine RegularView::FadeIn() {
  // Invisible during the frame of activation and the next, so layout settles
  // before anything shows.
  co_await WaitForEndOfFrame();
  co_await WaitForEndOfFrame();
  // By unscaled time: a view shown while the game is frozen (a match's
  // count-down) still appears.
  if (group) DOFade(group.Get(), 1.0f, kFadeInSeconds).SetUpdate(true);
}

void CanvasView::AddAsSubview(View* parentView) {
  parentView_ = parentView;
  if (parentView && camera_) camera_->depth = parentView->GetDepth() + 1.0f;
}

float CanvasView::GetDepth() const { return camera_ ? camera_->depth : 0.0f; }

namespace {
struct RootSceneSlot {
  Scene* scene = nullptr;
  int handle = -1;
};
RootSceneSlot& Slot() {
  static RootSceneSlot slot;
  return slot;
}
bool IsLoaded(const RootSceneSlot& slot) {
  if (!slot.scene) return false;
  for (int i = 0; i < SceneManager::sceneCount(); ++i) {
    Scene* s = SceneManager::GetSceneAt(i);
    if (s == slot.scene && s->handle() == slot.handle) return true;
  }
  return false;
}
}  // namespace

Scene* Framework::RootScene() {
  RootSceneSlot& slot = Slot();
  // A scene pointer may outlive its scene (or its runtime): only a scene
  // that is still loaded is used.
  if (!IsLoaded(slot)) SetRootScene(SceneManager::GetActiveScene());
  return slot.scene;
}

void Framework::SetRootScene(Scene* scene) {
  Slot().scene = scene;
  Slot().handle = scene ? scene->handle() : -1;
}

}  // namespace cv
