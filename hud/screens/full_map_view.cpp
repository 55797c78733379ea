/*
 * Fades a radar and its dark backdrop in and out over the match. A tap on the backdrop goes
 * through the view's click listener to the stored handler, which has the controller hide the view
 * if the controller still exists. The listener lasts from FadeIn to the next FadeOut or the view's
 * destruction, and Setup has to come first for a tap to have a handler.
 */
#include "hud/screens/full_map_view.h"

#include <memory>

#include "app/ui/templates/view_template.h"
#include "hud/markers/markers_template.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

void FullMapView::Setup(TeamComponent* playerTeamComponent, Camera* playerCamera, RadarType radarType,
                        const std::string& mapTextureId, std::function<void()> handler) {
  if (RadarSystem* radar = radarSystem.Get()) radar->Setup(playerTeamComponent, playerCamera, radarType, mapTextureId);
  inputBlockerHandler = std::move(handler);
}

void FullMapView::FadeIn() {
  Unsubscribe();
  if (Button* blocker = backgroundInputBlocker.Get())
    blockerToken_ = blocker->onClick.AddListener([this] { OnInputBlockerClicked(); });
  CanvasGroup* group = canvasGroup.Get();
  if (!group) return;
  // A fade-out still running would otherwise deactivate the map on completion, just after it was
  // reopened.
  DOTween::Kill(group);
  group->gameObject()->SetActive(true);
  DOFade(group, 1.0f, FadeSeconds);
}

void FullMapView::FadeOut() {
  // Dropped at the start of the fade, so a second tap during it does nothing.
  Unsubscribe();
  CanvasGroup* group = canvasGroup.Get();
  if (!group) return;
  DOTween::Kill(group);
  Ref<CanvasGroup> weak(group);
  DOFade(group, 0.0f, FadeSeconds).OnComplete([weak] {
    if (CanvasGroup* g = weak.Get()) g->gameObject()->SetActive(false);
  });
}

void FullMapView::OnInputBlockerClicked() {
  if (inputBlockerHandler) inputBlockerHandler();
}

void FullMapView::OnDestroy() {
  Unsubscribe();
  RegularView::OnDestroy();
}

// Token 0 stands for no subscription, so repeated calls do no harm; FadeIn relies on this to keep
// a single listener when called twice.
void FullMapView::Unsubscribe() {
  if (Button* blocker = backgroundInputBlocker.Get(); blocker && blockerToken_) blocker->onClick.RemoveListener(blockerToken_);
  blockerToken_ = 0;
}

void FullMapViewController::Setup(TeamComponent* playerTeamComponent, Camera* playerCamera, RadarType radarType,
                                  const std::string& mapTextureId) {
  // The view can outlive this controller when the controller is dropped undismissed.
  std::weak_ptr<ViewController> weak = weak_from_this();
  // weak_from_this is empty until a shared_ptr owns the controller, so a call from a constructor
  // would leave the tap without effect.
  if (FullMapView* view = TView())
    view->Setup(playerTeamComponent, playerCamera, radarType, mapTextureId, [weak] {
      if (auto self = std::static_pointer_cast<FullMapViewController>(weak.lock())) self->HideView();
    });
}

void FullMapViewController::ShowView() {
  if (FullMapView* view = TView()) view->FadeIn();
}

void FullMapViewController::HideView() {
  if (FullMapView* view = TView()) view->FadeOut();
}

void RegisterFullMapViewTemplate() {
  RegisterViewTemplate<FullMapView>("FullMapView", [](GameObject& root, FullMapView& view) {
    RectTransform* map = ViewTemplate::Stretch("Map", root.transform());
    // The group sits on the child Map, so deactivating it when closed leaves the view's root
    // active.
    auto* group = map->gameObject()->AddComponent<CanvasGroup>();
    group->SetAlpha(0.0f);
    view.canvasGroup = group;
    // Added before the radar, so it lies behind it and takes the taps around the map.
    view.backgroundInputBlocker = ViewTemplate::AddBackdrop("Background", map->transform());
    if (auto* shade = view.backgroundInputBlocker->GetComponent<Image>()) shade->SetColor(Color(0, 0, 0, 0.6f));
    view.radarSystem = BuildRadarNode("Radar", map->transform(), {0, 0}, 640.0f);
    map->gameObject()->SetActive(false);
  }, {.sortingOrder = 0, .fades = false});
}

}  // namespace cv
