/*
 * Registers the screen's view template and installs a maker the factory can call later. The maker
 * gathers view, catalogues, caches and requestors from that factory at the time of the call and
 * passes them to a new controller.
 */
#include "menus/customisation/customisation_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "hangar/scene/hangar_controller.h"
#include "menus/customisation/customization_view_controller.h"

namespace cv {

void RegisterCustomisationScreens(ScreenMakers& makers) {
  RegisterCustomizationViewTemplate();
  makers.Customization = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view =
        factory.Template<CustomizationView>("CreateCustomizationViewController", "CustomizationView");
    const FactoryCatalogues& c = factory.catalogues();
    // These are dereferenced below, so a missing one yields null. Decals, paint jobs and the
    // hangar controller are not tested, so those may reach the controller as null.
    if (!view || !factory.wireframe() || !factory.configCollection() || !c.flags || !c.leagues) {
      Logger::Error("[CustomizationViewController] The factory lacks the session or the catalogues for the screen");
      return nullptr;
    }
    return std::make_shared<CustomizationViewController>(
        view, *factory.wireframe(), factory, *factory.configCollection(), factory.cacheCollection(), *c.flags,
        c.decals, c.paintJobs, *c.leagues, factory.requestorCollection(),
        dynamic_cast<HangarController*>(factory.hangarController()));
  };
}

}  // namespace cv
