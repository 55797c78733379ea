/*
 * Fills the clan entries of ScreenMakers with functions that build the clan screens on request,
 * after registering the search tab, the forms and the view templates they rely on. Each maker here
 * fetches its view template, checks through HasClanSession what it is about to dereference, and
 * passes the factory's collections to a new controller. A missing piece makes it return null, so
 * callers must test the result.
 */
#include "clans/screens/clan_screens_registry.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "clans/form/clan_form_screens.h"
#include "clans/screens/clan_screen_controllers.h"
#include "clans/search/clan_search_screens.h"
#include "shell/log/logger.h"

namespace cv {

namespace {

// Covers the four pointers the makers dereference right afterwards. The cache collection is not
// among them: it is passed by value, and the controllers test its Clan and Player entries before
// using them.
bool HasClanSession(ViewControllerFactory& factory, const char* screen) {
  const FactoryCatalogues& c = factory.catalogues();
  if (factory.wireframe() && factory.configCollection() && c.flags && c.leagues) return true;
  Logger::Error("[{0}] The factory lacks the session or the catalogues", screen);
  return false;
}

}  // namespace

void RegisterClanNavigationScreens(ScreenMakers& makers, ClanInfoTabSetup infoTabSetup) {
  RegisterClanSearchTab(makers);
  RegisterClanFormScreens(makers);
  RegisterClanScreenViewTemplates();
  // The set-ups are captured by copy, because the maker is called long after this function and its
  // parameter are gone.
  makers.PlayerClan = [infoTabSetup](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<PlayerClanView>("CreatePlayerClanViewController", PlayerClanView::TemplateName);
    // The template is tested first, so when it is missing the session check and its log line are
    // skipped.
    if (!view || !HasClanSession(factory, "PlayerClanViewController")) return nullptr;
    const FactoryCatalogues& c = factory.catalogues();
    return std::make_shared<PlayerClanViewController>(view, *factory.wireframe(), factory, factory.cacheCollection(),
                                                      *factory.configCollection(), *c.flags, *c.leagues, infoTabSetup);
  };
  makers.Clan = [infoTabSetup](ViewControllerFactory& factory, MetagameClan* clan) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<ClanView>("CreateClanViewController", ClanView::TemplateName);
    // A null clan ends here without the session error. The controller stores a copy of the clan,
    // so the pointer only has to stay valid during this call.
    if (!view || !clan || !HasClanSession(factory, "ClanViewController")) return nullptr;
    const FactoryCatalogues& c = factory.catalogues();
    return std::make_shared<ClanViewController>(view, *factory.wireframe(), factory, factory.cacheCollection(),
                                                *factory.configCollection(), *c.flags, *clan, *c.leagues, infoTabSetup);
  };
  makers.SearchClan = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<SearchClanView>("CreateSearchClanViewController", SearchClanView::TemplateName);
    if (!view || !HasClanSession(factory, "SearchClanViewController")) return nullptr;
    const FactoryCatalogues& c = factory.catalogues();
    return std::make_shared<SearchClanViewController>(view, *factory.wireframe(), factory, factory.cacheCollection(),
                                                      *factory.configCollection(), *c.flags, *c.leagues);
  };
  // Needs no clan and no tab set-ups: the screen learns from the clan cache, once presented,
  // whether the player has a clan.
  makers.JoinClan = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<JoinClanView>("CreateJoinClanViewController", JoinClanView::TemplateName);
    if (!view || !HasClanSession(factory, "JoinClanViewController")) return nullptr;
    const FactoryCatalogues& c = factory.catalogues();
    return std::make_shared<JoinClanViewController>(view, *factory.wireframe(), factory, factory.cacheCollection(),
                                                    *factory.configCollection(), *c.flags, *c.leagues);
  };
}

}  // namespace cv
