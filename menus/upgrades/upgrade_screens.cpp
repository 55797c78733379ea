/*
 * Registers the upgrade store's view template and the maker that builds its controller from
 * whatever session and catalogues the factory holds when the screen is requested.
 */
#include "menus/upgrades/upgrade_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "hangar/scene/hangar_controller.h"
#include "menus/upgrades/upgrade_store_view_controller.h"

namespace cv {

void RegisterUpgradeScreens(ScreenMakers& makers) {
  RegisterUpgradeStoreViewTemplate();
  makers.UpgradeStore = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<UpgradeStoreView>("CreateUpgradeStoreViewController", "UpgradeStoreView");
    const FactoryCatalogues& c = factory.catalogues();
    // These are dereferenced below, so a missing one ends in a logged error and a null controller.
    // The hangar controller is not among them: its cast may pass on null.
    if (!view || !factory.wireframe() || !factory.configCollection() || !c.flags || !c.leagues) {
      Logger::Error("[UpgradeStoreViewController] The factory lacks the session or the catalogues for the store");
      return nullptr;
    }
    return std::make_shared<UpgradeStoreViewController>(
        view, factory, *factory.configCollection(), factory.cacheCollection(), *c.flags, *c.leagues,
        dynamic_cast<HangarController*>(factory.hangarController()), factory.requestorCollection(),
        *factory.wireframe());
  };
}

}  // namespace cv
