/*
 * Registers the clan view templates and gives the screen makers what they need to build the clan
 * screens. The information tab's maker runs later, when a factory is asked for the tab, and takes
 * its caches, requestors and catalogues from that factory. The navigation screens receive two
 * callbacks for setting the tab up, so they can handle it as a plain IViewController.
 */
#include "clans/info/clan_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "clans/badge/clan_badge_view.h"
#include "clans/info/attachable_clan_info_view_controller.h"
#include "clans/wars/clan_wars_screens.h"
#include "clans/screens/clan_screens_registry.h"
#include "shell/log/logger.h"

namespace cv {

void RegisterClanScreens(ScreenMakers& makers) {
  RegisterClanBadgeView();
  RegisterAttachableClanInfoViewTemplates();
  // The war screen, its rewards popup and the wars tab.
  RegisterClanWarsScreens(makers);
  makers.AttachableClanInfo = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<AttachableClanInfoView>("CreateAttachableClanInfoViewController",
                                                                AttachableClanInfoView::TemplateName);
    // The configuration and the wireframe are dereferenced below, so a factory without them logs
    // an error and yields null, which the caller has to expect.
    if (!view || !factory.wireframe() || !factory.configCollection()) {
      Logger::Error("[AttachableClanInfoViewController] The factory lacks the session");
      return nullptr;
    }
    const FactoryCatalogues& c = factory.catalogues();
    return std::make_shared<AttachableClanInfoViewController>(view, factory, factory.cacheCollection(),
                                                              *factory.configCollection(), c.badges, c.flags,
                                                              factory.requestorCollection(), factory,
                                                              *factory.wireframe());
  };
  // The four clan screens, the search tab, the form and the badge editor;
  // the screens set the information tab up through these two calls.
  ClanInfoTabSetup infoTabSetup;
  infoTabSetup.SetupPlayerClan = [](IViewController& tab) {
    if (auto* info = dynamic_cast<AttachableClanInfoViewController*>(&tab)) info->SetupPlayerClan();
  };
  infoTabSetup.SetupForeignClan = [](IViewController& tab, const MetagameClan& clan) {
    if (auto* info = dynamic_cast<AttachableClanInfoViewController*>(&tab)) info->SetupForeignClan(clan);
  };
  RegisterClanNavigationScreens(makers, std::move(infoTabSetup));
}

}  // namespace cv
