#pragma once
// The whole map over the match, opened by a tap on the HUD's radar and
// closed by a tap anywhere around it. The map is a radar of its own in the
// full-map presentation; it fades in and out over 0.2 s and is inactive
// while closed, so that its radar costs nothing then.
#include <functional>
#include <string>

#include "shell/settings/settings.h"
#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "hud/markers/radar_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"

namespace cv {

class Camera;
class TeamComponent;

class FullMapView : public RegularView {
 public:
  static constexpr float FadeSeconds = 0.2f;

  Ref<Button> backgroundInputBlocker;  // full screen, behind the map
  Ref<RadarSystem> radarSystem;
  Ref<CanvasGroup> canvasGroup;
  std::function<void()> inputBlockerHandler;

  void Setup(TeamComponent* playerTeamComponent, Camera* playerCamera, RadarType radarType,
             const std::string& mapTextureId, std::function<void()> handler);
  void FadeIn();
  void FadeOut();
  void OnInputBlockerClicked();

 protected:
  void OnDestroy() override;

 private:
  void Unsubscribe();
  EventToken blockerToken_ = 0;
};

class FullMapViewController : public ViewControllerImplementation<FullMapView> {
 public:
  explicit FullMapViewController(const FullMapView* viewTemplate) : ViewControllerImplementation(viewTemplate) {}

  void Setup(TeamComponent* playerTeamComponent, Camera* playerCamera, RadarType radarType,
             const std::string& mapTextureId);
  void ShowView();
  void HideView();

 protected:
  void Present() override {}
  void Dismiss() override {}
};

void RegisterFullMapViewTemplate();

}  // namespace cv
