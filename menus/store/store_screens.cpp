/*
 * Registers the store's view template and installs the maker that builds a StoreViewController
 * from what the factory holds.
 */
#include "menus/store/store_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "menus/store/store_view_controller.h"

namespace cv {

void RegisterStoreScreens(ScreenMakers& makers, IStoreProductCatalogue* products) {
  RegisterStoreViewTemplate();
  // Runs when a store is asked for, so the factory must have its session by then. Only the
  // products pointer is captured at registration, and it has to outlive the maker.
  makers.Store = [products](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<StoreView>("CreateStoreViewController", "StoreView");
    const FactoryCatalogues& c = factory.catalogues();
    if (!view || !factory.wireframe() || !factory.configCollection() || !c.flags || !c.leagues) {
      Logger::Error("[StoreViewController] The factory lacks the session or the catalogues for the store");
      return nullptr;
    }
    // The references come from pointers checked above; consumables, lootboxes and products go on
    // unchecked and may be null.
    return std::make_shared<StoreViewController>(view, *factory.wireframe(), factory, factory.cacheCollection(),
                                                 *factory.configCollection(), *c.flags, c.consumables, c.lootboxes,
                                                 *c.leagues, products, factory.requestorCollection());
  };
}

}  // namespace cv
