#include "hud/match_screens.h"

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "hud/gameplay_view_template.h"
#include "hud/screens/ship_progression_view.h"

namespace cv {

void RegisterMatchScreens(ScreenMakers& makers) {
  // The match screen's controller fills makers.Gameplay; until then the
  // factory's stand-in presents this template.
  RegisterGameplayViewTemplate();
  RegisterShipProgressionViewTemplate();
  makers.ShipProgression = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view =
        factory.Template<ShipProgressionView>("CreateShipProgressionViewController", "ShipProgressionView");
    if (!view) return nullptr;
    return std::make_shared<ShipProgressionViewController>(view);
  };
}

}  // namespace cv
