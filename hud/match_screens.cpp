/*
 * Puts the match's screens into the screen factory in two steps: it registers the templates, then
 * stores a maker in ScreenMakers for each screen that is opened through the factory. A maker runs
 * later, when it is called: it fetches its template from the factory it is handed and wraps it in
 * a new view controller. The score table gets a template here but no maker. The makers capture
 * nothing, so they stay usable after this function has returned.
 */
#include "hud/match_screens.h"

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "hud/gameplay_view_template.h"
#include "hud/hud_consumables.h"
#include "hud/screens/debug_view.h"
#include "hud/screens/full_map_view.h"
#include "hud/screens/match_screen_templates.h"
#include "hud/screens/ping_view.h"
#include "hud/screens/match_view_controller.h"
#include "hud/screens/score_table_template.h"
#include "hud/screens/ship_progression_view.h"
#include "platform/scene/templates.h"

namespace cv {

void RegisterMatchScreens(ScreenMakers& makers) {
  RegisterGameplayViewTemplate();
  RegisterScoreTableViewTemplate();
  RegisterMatchScreenTemplates();
  RegisterShipProgressionViewTemplate();
  RegisterFullMapViewTemplate();
  RegisterPingViewTemplate();
  RegisterDebugViewTemplate();
  makers.Gameplay = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<GameplayView>("CreateGameplayViewController", "GameplayView");
    // A missing template yields a null controller, here and in the makers below, so callers have
    // to check the result.
    if (!view) return nullptr;
    // Each call builds its own consumable lookup over the factory's catalogues.
    return std::make_shared<MatchViewController>(
        view, factory, std::make_shared<ConsumableCatalogueLookup>(factory.catalogues().consumables));
  };
  makers.ShipProgression = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view =
        factory.Template<ShipProgressionView>("CreateShipProgressionViewController", "ShipProgressionView");
    if (!view) return nullptr;
    return std::make_shared<ShipProgressionViewController>(view);
  };
  makers.FullMap = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<FullMapView>("CreateFullMapViewController", "FullMapView");
    return view ? std::make_shared<FullMapViewController>(view) : nullptr;
  };
  makers.Ping = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<PingView>("CreatePingViewController", "PingView");
    return view ? std::make_shared<PingViewController>(view) : nullptr;
  };
  makers.Debug = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<DebugView>("CreateDebugViewController", "DebugView");
    return view ? std::make_shared<DebugViewController>(view) : nullptr;
  };
}

}  // namespace cv
