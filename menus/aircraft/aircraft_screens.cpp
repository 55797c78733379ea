/*
 * Registers the aircraft store with the factory: first the view's template, then a maker that
 * builds the store's controller around it. The maker tests what the controller takes by reference
 * before it dereferences anything.
 */
#include "menus/aircraft/aircraft_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "hangar/scene/hangar_controller.h"
#include "menus/aircraft/aircraft_store_view_controller.h"

namespace cv {

void RegisterAircraftScreens(ScreenMakers& makers) {
  RegisterAircraftStoreViewTemplate();
  makers.AircraftStore = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<AircraftStoreView>("CreateAircraftStoreViewController", "AircraftStoreView");
    const FactoryCatalogues& c = factory.catalogues();
    if (!view || !factory.wireframe() || !factory.configCollection() || !c.flags || !c.leagues) {
      Logger::Error("[AircraftStoreViewController] The factory lacks the session or the catalogues for the store");
      return nullptr;
    }
    // Decals, paint jobs, models and the hangar go in as pointers and may be null; the
    // dynamic_cast gives null for a hangar controller of another type.
    return std::make_shared<AircraftStoreViewController>(
        view, *factory.wireframe(), factory, *factory.configCollection(), factory.cacheCollection(), *c.flags,
        *c.leagues, c.decals, c.paintJobs, c.aircraft, factory.requestorCollection(),
        dynamic_cast<HangarController*>(factory.hangarController()));
  };
}

}  // namespace cv
