/*
 * Makes the fuel popup available to the screen factory: one function registers the view's
 * template, the other stores a maker that looks it up by name and builds the controller from the
 * factory's shared data.
 */
#include "menus/fuel/fuel_screens.h"

#include "app/factory/view_controller_factory.h"
#include "menus/fuel/fuel_details_view_controller.h"

namespace cv {

void RegisterFuelViewTemplates() { RegisterFuelDetailsViewTemplate(); }

void RegisterFuelScreens(ScreenMakers& makers) {
  makers.FuelDetails = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<FuelDetailsView>("CreateFuelDetailsViewController", "FuelDetailsView");
    // Without a template the maker returns null.
    if (!view) return nullptr;
    return std::make_shared<FuelDetailsViewController>(view, &factory, factory.cacheCollection(),
                                                       factory.requestorCollection(), factory.configCollection());
  };
}

}  // namespace cv
