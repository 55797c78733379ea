/*
 * Registers the main menu's view template and a maker that builds its controller from whatever the
 * factory holds at the time of the call.
 */
#include "hangar/menu/hangar_menu_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "hangar/menu/hangar_view_controller.h"
#include "hangar/scene/hangar_controller.h"

namespace cv {

void RegisterHangarMenuScreens(ScreenMakers& makers) {
  RegisterHangarViewTemplate();
  makers.Hangar = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<HangarView>("CreateHangarViewController", "HangarView");
    const FactoryCatalogues& c = factory.catalogues();
    // The controller takes these by reference, so a missing one refuses the menu. Lootboxes,
    // decals, paint jobs and badges are passed on unchecked, and the hangar controller is null
    // when the cast fails.
    if (!view || !factory.wireframe() || !factory.configCollection() || !c.flags || !c.leagues) {
      Logger::Error("[HangarViewController] The factory lacks the session or the catalogues for the main menu");
      return nullptr;
    }
    return std::make_shared<HangarViewController>(
        view, factory.client(), factory.chatClient(), factory.appDelegate(), *factory.wireframe(), factory,
        factory.cacheCollection(), *factory.configCollection(), factory.requestorCollection(), *c.leagues, c.lootboxes,
        *c.flags, c.decals, c.paintJobs, c.badges, dynamic_cast<HangarController*>(factory.hangarController()));
  };
}

}  // namespace cv
