/*
 * Connects the clan war screens to the app's screen factory. RegisterClanWarsScreens first
 * registers the view templates, then stores one maker for each of the war screen, the rewards
 * popup and the history. A maker runs later, when its screen is asked for: it fetches the template
 * by name, checks what the controller cannot do without, and returns null with an error line if
 * something is absent. Callers must therefore be ready for a null controller.
 */
#include "clans/wars/clan_wars_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "clans/wars/attachable_clan_wars_history.h"
#include "clans/wars/clan_wars_rewards.h"
#include "clans/wars/clan_wars_view_controller.h"
#include "shell/log/logger.h"

namespace cv {

void RegisterClanWarsScreens(ScreenMakers& makers) {
  RegisterClanWarsViewTemplates();
  RegisterClanWarsRewardsTemplate();
  RegisterAttachableClanWarsHistoryTemplates();
  makers.ClanWars = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<ClanWarsView>("CreateClanWarsViewController", ClanWarsView::TemplateName);
    const FactoryCatalogues& c = factory.catalogues();
    // Whatever is dereferenced below has to be checked here, which includes the flags and the
    // leagues. The badges and lootboxes are passed on as pointers and may be null.
    if (!view || !factory.wireframe() || !factory.configCollection() || !c.flags || !c.leagues) {
      Logger::Error("[ClanWarsViewController] The factory lacks the session or the catalogues");
      return nullptr;
    }
    return std::make_shared<ClanWarsViewController>(view, *factory.wireframe(), factory, factory.cacheCollection(),
                                                    factory.requestorCollection(), *factory.configCollection(),
                                                    *c.flags, *c.leagues, c.badges, c.lootboxes);
  };
  makers.ClanWarsRewards = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view =
        factory.Template<ClanWarsRewardsView>("CreateClanWarsRewardsViewController", ClanWarsRewardsView::TemplateName);
    // The popup needs less than the war screen, so neither the wireframe nor the flags and leagues
    // are asked for. Without a lootbox catalogue it still opens, with no chest image.
    if (!view || !factory.configCollection()) {
      Logger::Error("[ClanWarsRewardsViewController] The factory lacks the session");
      return nullptr;
    }
    const FactoryCatalogues& c = factory.catalogues();
    return std::make_shared<ClanWarsRewardsViewController>(view, factory.cacheCollection(), *factory.configCollection(),
                                                           c.badges, c.lootboxes);
  };
  makers.AttachableClanWarsHistory = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<AttachableClanWarsHistoryView>("CreateAttachableClanWarsHistoryViewController",
                                                                       AttachableClanWarsHistoryView::TemplateName);
    if (!view || !factory.configCollection()) {
      Logger::Error("[AttachableClanWarsHistoryViewController] The factory lacks the session");
      return nullptr;
    }
    // This controller gets only the clan war part of the configuration, which is read when the
    // maker runs.
    return std::make_shared<AttachableClanWarsHistoryViewController>(
        view, factory, factory.catalogues().badges, factory.cacheCollection(),
        factory.configCollection()->ClanWars());
  };
}

}  // namespace cv
