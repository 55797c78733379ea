/*
 * Hooks the daily quests into the app: it registers the hub's widget and the view templates at
 * once, and leaves a maker that builds the screen's controller whenever the factory asks for it.
 */
#include "clans/quests/quests_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "clans/quests/quests_view_controller.h"
#include "clans/quests/quests_widget_view.h"

namespace cv {

void RegisterQuestsScreens(ScreenMakers& makers) {
  RegisterQuestsWidget();
  RegisterQuestsViewTemplates();
  makers.Quests = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<QuestsView>("CreateQuestsViewController", QuestsView::TemplateName);
    const FactoryCatalogues& c = factory.catalogues();
    // The lootbox catalogue is not required: the controller takes it as a pointer and shows no
    // chest without it, while flags and leagues are passed by reference.
    if (!view || !factory.wireframe() || !factory.configCollection() || !c.flags || !c.leagues) {
      Logger::Error("[QuestsViewController] The factory lacks the session or the catalogues");
      return nullptr;
    }
    return std::make_shared<QuestsViewController>(view, *factory.wireframe(), factory, factory.cacheCollection(),
                                                  factory.requestorCollection(), *factory.configCollection(),
                                                  c.lootboxes, *c.flags, *c.leagues);
  };
}

}  // namespace cv
