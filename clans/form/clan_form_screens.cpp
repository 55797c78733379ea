/*
 * Registers the two view templates and sets the makers that build the clan form and the badge
 * editor. Each maker looks up its template when it is called and returns null if something its
 * controller needs is missing, so callers must expect a null controller.
 */
#include "clans/form/clan_form_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "clans/form/clan_badge_view_controller.h"
#include "clans/form/create_clan_view_controller.h"
#include "shell/log/logger.h"

namespace cv {

void RegisterClanFormScreens(ScreenMakers& makers) {
  RegisterClanBadgeCreationViewTemplate();
  RegisterCreateClanViewTemplate();
  makers.CreateClan = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<CreateClanView>("CreateCreateClanViewController", CreateClanView::TemplateName);
    const FactoryCatalogues& c = factory.catalogues();
    // These are dereferenced below and must not be null; the badges are handed on as a pointer and
    // are not checked here.
    if (!view || !factory.wireframe() || !factory.configCollection() || !c.flags || !c.leagues) {
      Logger::Error("[CreateClanViewController] The factory lacks the session or the catalogues");
      return nullptr;
    }
    return std::make_shared<CreateClanViewController>(view, *factory.wireframe(), factory, factory.cacheCollection(),
                                                      *factory.configCollection(), *c.flags, *c.leagues,
                                                      factory.requestorCollection(), c.badges);
  };
  makers.ClanBadgeCreation = [](ViewControllerFactory& factory,
                                ClanBadgeInfo* clanBadge) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<ClanBadgeCreationView>("CreateClanBadgeCreationViewController",
                                                               ClanBadgeCreationView::TemplateName);
    if (!view) return nullptr;
    // The badge is copied, so the caller's pointer is needed only during this call; null starts
    // from a default badge.
    return std::make_shared<ClanBadgeViewController>(view, factory.catalogues().badges,
                                                     clanBadge ? *clanBadge : ClanBadgeInfo{});
  };
}

}  // namespace cv
