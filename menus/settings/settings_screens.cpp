/*
 * Registers the settings view's template and stores a maker that builds the settings controller on
 * demand. What the controller needs is looked up in the factory when the maker runs, not at
 * registration, and a missing piece is logged and gives a null controller.
 */
#include "menus/settings/settings_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "menus/settings/settings_view_controller.h"

namespace cv {

void RegisterSettingsScreens(ScreenMakers& makers) {
  RegisterSettingsViewTemplate();
  makers.Settings = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<SettingsView>("CreateSettingsViewController", "SettingsView");
    const FactoryCatalogues& c = factory.catalogues();
    // The constructor call below dereferences these pointers, so none may be null past this point.
    if (!view || !factory.wireframe() || !factory.configCollection() || !c.flags || !c.leagues) {
      Logger::Error("[SettingsViewController] The factory lacks the session or the catalogues for the settings");
      return nullptr;
    }
    return std::make_shared<SettingsViewController>(view, *factory.wireframe(), factory, factory.requestorCollection(),
                                                    factory.cacheCollection(), *factory.configCollection(), *c.flags,
                                                    *c.leagues, factory.appDelegate());
  };
}

}  // namespace cv
