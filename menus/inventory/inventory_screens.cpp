/*
 * Makes the inventory popup available to the screen factory: one function registers the view's
 * template, the other stores a maker that builds the controller from that template, the factory's
 * caches, configs and requestors, and the consumables catalogue.
 */
#include "menus/inventory/inventory_screens.h"

#include "app/factory/view_controller_factory.h"
#include "menus/inventory/inventory_view_controller.h"

namespace cv {

void RegisterInventoryViewTemplates() { RegisterInventoryViewTemplate(); }

void RegisterInventoryScreens(ScreenMakers& makers) {
  makers.Inventory = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<InventoryView>("CreateInventoryViewController", "InventoryView");
    // Without a template the maker returns null.
    if (!view) return nullptr;
    return std::make_shared<InventoryViewController>(view, factory.cacheCollection(), factory.configCollection(),
                                                     factory.requestorCollection(), factory.catalogues().consumables);
  };
}

}  // namespace cv
