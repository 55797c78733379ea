/*
 * Registers the view template at once but stores the maker for later, so the wireframe, caches,
 * requestors and match data are read from the factory when a screen is made, after they were
 * injected.
 */
#include "hangar/battle/matchmaking_screen.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "hangar/battle/matchmaking_view_controller.h"

namespace cv {

void RegisterMatchmakingScreen(ScreenMakers& makers) {
  RegisterMatchmakingViewTemplate();
  makers.Matchmaking = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<MatchmakingView>("CreateMatchmakingViewController", "MatchmakingView");
    // Without the template no controller is made, so no search starts.
    if (!view) return nullptr;
    return std::make_shared<MatchmakingViewController>(view, factory.wireframe(), &factory, factory.cacheCollection(),
                                                       factory.requestorCollection(), factory.catalogues().match);
  };
}

}  // namespace cv
