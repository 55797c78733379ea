#include "clans/screens/clan_navigation.h"

#include "app/ui/view.h"
#include "platform/core/routine.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"
#include "shell/log/logger.h"

namespace cv {

namespace {

void ReplaceNow(ISceneWireframe& wireframe, const ScreenFactoryCall& make) {
  auto screen = std::dynamic_pointer_cast<ViewController>(make ? make() : nullptr);
  if (!screen) {
    Logger::Error("[ClanScreens] No screen to show next");
    return;
  }
  wireframe.PresentViewController(screen);
}

// Hosted by the asking screen's view: a screen dismissed meanwhile stops it.
Routine ReplaceRootNextFrame(ISceneWireframe* wireframe, ScreenFactoryCall make) {
  co_await NextFrame();
  ReplaceNow(*wireframe, make);
}

}  // namespace

void ReplaceRootScreen(ISceneWireframe& wireframe, View* hostView, bool duringPresentation, ScreenFactoryCall make) {
  if (!duringPresentation) {
    ReplaceNow(wireframe, make);
    return;
  }
  // Without a running host the next screen never shows: say so, or the
  // player is left on a screen nobody replaces.
  if (!hostView || hostView->StartRoutine(ReplaceRootNextFrame(&wireframe, std::move(make))) == 0)
    Logger::Error("[ClanScreens] The next screen cannot be shown: the asking screen is gone");
}

GameObject* PlaceTab(IViewController& tab, Transform* content) {
  View* view = tab.View();
  if (!view) return nullptr;
  GameObject* moved = view->gameObject();
  if (auto* attachable = dynamic_cast<AttachableView*>(view); attachable && attachable->BaseObject())
    moved = attachable->BaseObject();
  if (auto* rect = moved->GetComponent<RectTransform>()) {
    // Local values kept: the tab's own canvas may not have scaled it to this
    // screen yet, and a world scale kept from it would be wrong here.
    rect->SetParent(content, false);
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    rect->SetSizeDelta({0.0f, 0.0f});
    rect->SetAnchoredPosition({0.0f, 0.0f});
  } else {
    moved->transform()->SetParent(content, true);
  }
  return moved;
}

}  // namespace cv
