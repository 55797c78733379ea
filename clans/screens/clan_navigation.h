#pragma once
// What the clan screens share: replacing the root screen safely, hosting a
// tab in a content area, and the set-up calls of the clan information tab,
// which lives in a folder above this one and hands them in.
#include <functional>
#include <memory>

#include "app/model/metagame_caches.h"
#include "app/ui/view_controller.h"
#include "app/ui/wireframe/scene_wireframe.h"

namespace cv {

class Transform;
class View;

// The clan information tab's two set-ups, on the controller the factory made.
struct ClanInfoTabSetup {
  std::function<void(IViewController& tab)> SetupPlayerClan;
  std::function<void(IViewController& tab, const MetagameClan& clan)> SetupForeignClan;
};

using ScreenFactoryCall = std::function<ViewControllerPtr()>;

// Makes the screen `make` builds the root. Asked for while `hostView`'s
// screen is being presented, it runs on the next frame instead, once that
// presentation has returned, and only if the screen is still shown: a
// wireframe must not be re-entered from inside its own presentation.
void ReplaceRootScreen(ISceneWireframe& wireframe, View* hostView, bool duringPresentation, ScreenFactoryCall make);

// Moves the tab's view (its base object for an attachable view) into
// `content`, filling it. The tab's view object; none without a view.
GameObject* PlaceTab(IViewController& tab, Transform* content);

}  // namespace cv
