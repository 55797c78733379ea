/*
 * Connects the lootbox screens to the screen factory by registering their view templates and
 * filling three maker functions. A maker runs when a screen is wanted: it fetches its template
 * from the factory by name, gathers the session objects and catalogues, and builds the controller.
 * It returns null when the template is missing, so callers must be ready for that.
 */
#include "hangar/lootbox/lootbox_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "app/ui/templates/view_template.h"
#include "hangar/lootbox/lootbox_inventory_view_controller.h"
#include "hangar/lootbox/lootbox_opening_view_controller.h"
#include "hangar/lootbox/lootbox_popup_view_controller.h"
#include "metagame/data/item_data.h"

namespace cv {

void RegisterLootboxViewTemplates() {
  RegisterLootboxInventoryViewTemplate();
  RegisterLootboxPopupViewTemplate();
  RegisterLootboxOpeningViewTemplate();
}

void RegisterLootboxScreens(ScreenMakers& makers) {
  // The makers look these templates up by TemplateName, so they are registered together with them.
  RegisterLootboxViewTemplates();
  makers.LootboxInventory = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<LootboxInventoryView>("CreateLootboxInventoryViewController",
                                                              LootboxInventoryView::TemplateName);
    const FactoryCatalogues& c = factory.catalogues();
    // The controller receives these objects by dereference, so each pointer must be checked before
    // the construction below.
    if (!view || !factory.wireframe() || !factory.configCollection() || !c.flags || !c.leagues) {
      Logger::Error("[LootboxInventoryViewController] The factory lacks the session or the catalogues");
      return nullptr;
    }
    // The cast yields null when the factory's hangar controller is absent or of another type; the
    // screen is built all the same.
    return std::make_shared<LootboxInventoryViewController>(
        view, *factory.wireframe(), factory, dynamic_cast<HangarController*>(factory.hangarController()),
        factory.cacheCollection(), factory.requestorCollection(), *factory.configCollection(), c.lootboxes, *c.flags,
        *c.leagues);
  };
  makers.LootboxPopup = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view =
        factory.Template<LootboxPopupView>("CreateLootboxPopupViewController", LootboxPopupView::TemplateName);
    if (!view) return nullptr;
    return std::make_shared<LootboxPopupViewController>(view, factory.catalogues().lootboxes, factory.cacheCollection(),
                                                        factory.requestorCollection(), factory.configCollection(),
                                                        &factory);
  };
  // Unlike the other two makers, this one also takes the model from the caller and hands it to the
  // controller.
  makers.LootboxOpening = [](ViewControllerFactory& factory, LootboxModel* model) -> std::shared_ptr<ViewController> {
    const auto* view =
        factory.Template<LootboxOpeningView>("CreateLootboxOpeningViewController", LootboxOpeningView::TemplateName);
    if (!view) return nullptr;
    return std::make_shared<LootboxOpeningViewController>(view, factory.catalogues().consumables, model);
  };
}

}  // namespace cv
