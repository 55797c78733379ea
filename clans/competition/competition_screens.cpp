/*
 * Fills the competition entries of the factory's table of screen makers. Registration first adds
 * the view templates, then stores one function per screen. When called, each function looks up its
 * template, checks that the factory has what the controllers need, and returns a new controller,
 * or null if something is missing. The league change screen also receives a source built from the
 * player cache, with a callback that acknowledges the result.
 */
#include "clans/competition/competition_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "clans/competition/leaderboard_view_controller.h"
#include "clans/competition/league_change.h"
#include "clans/competition/league_progression.h"
#include "clans/competition/ranks_view_controller.h"
#include "metagame/cache/metagame_player_cache.h"
#include "shell/log/logger.h"

namespace cv {

namespace {

// Tests the pointers that the makers dereference afterwards, so it has to run before any
// controller is built. The lootboxes are not part of the test, as they are passed on as they are.
bool HasSession(ViewControllerFactory& factory, const char* screen) {
  const FactoryCatalogues& c = factory.catalogues();
  if (factory.wireframe() && factory.configCollection() && c.flags && c.leagues) return true;
  Logger::Error("[{0}] The factory lacks the session or the catalogues", screen);
  return false;
}

// The pending league result as the player cache holds it; acknowledging
// drops it without a notification.
LeagueChangeSource SourceOf(const std::shared_ptr<IMetagamePlayerCache>& player) {
  // Without a player the source goes back in its default state, with no Acknowledge set.
  LeagueChangeSource source;
  if (!player) return source;
  source.Current = player->League();
  source.Previous = player->PreviousLeague();
  // The result and its acknowledgement are taken from the concrete cache only. Any other
  // implementation of the interface supplies just the two leagues.
  if (auto cache = std::dynamic_pointer_cast<MetagamePlayerCache>(player)) {
    source.Result = cache->LeagueResult();
    // The callback may outlive the cache, so it holds a weak reference: it does not keep the cache
    // alive, and does nothing once the cache is gone.
    std::weak_ptr<MetagamePlayerCache> weak = cache;
    source.Acknowledge = [weak] {
      if (auto held = weak.lock()) held->AcknowledgeLeagueChanged();
    };
  }
  return source;
}

}  // namespace

void RegisterCompetitionScreens(ScreenMakers& makers) {
  RegisterLeaderboardTemplates();
  RegisterRanksTemplates();
  RegisterLeagueProgressionTemplates();
  RegisterLeagueChangeTemplate();
  // The makers capture nothing and get the factory as an argument, so they can be stored and
  // called long after this function returns.
  makers.Leaderboard = [](ViewControllerFactory& factory, LeaderboardType initialTab) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<LeaderboardView>("CreateLeaderboardViewController", LeaderboardView::TemplateName);
    // The template is tested first, so when it is missing the maker returns null without logging
    // the session error.
    if (!view || !HasSession(factory, "LeaderboardViewController")) return nullptr;
    const FactoryCatalogues& c = factory.catalogues();
    return std::make_shared<LeaderboardViewController>(view, *factory.wireframe(), factory, factory.cacheCollection(),
                                                       *factory.configCollection(), *c.flags, *c.leagues, initialTab);
  };
  makers.Ranks = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<RanksView>("CreateRanksViewController", RanksView::TemplateName);
    if (!view || !HasSession(factory, "RanksViewController")) return nullptr;
    const FactoryCatalogues& c = factory.catalogues();
    return std::make_shared<RanksViewController>(view, *factory.wireframe(), factory, factory.cacheCollection(),
                                                 *factory.configCollection(), *c.flags, *c.leagues);
  };
  makers.LeagueProgression = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<LeagueProgressionView>("CreateLeagueProgressionViewController",
                                                               LeagueProgressionView::TemplateName);
    // This controller takes neither the wireframe nor the flags, but the shared check still
    // refuses to build it without them.
    if (!view || !HasSession(factory, "LeagueProgressionViewController")) return nullptr;
    return std::make_shared<LeagueProgressionViewController>(view, factory.cacheCollection(),
                                                             *factory.configCollection(), *factory.catalogues().leagues);
  };
  makers.LeagueChange = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view =
        factory.Template<LeagueChangeView>("CreateLeagueChangeViewController", LeagueChangeView::TemplateName);
    if (!view || !HasSession(factory, "LeagueChangeViewController")) return nullptr;
    const FactoryCatalogues& c = factory.catalogues();
    // The source is built anew on each call, so it reflects the player cache at the moment the
    // popup is created.
    return std::make_shared<LeagueChangeViewController>(view, SourceOf(factory.cacheCollection().Player), *c.leagues,
                                                        c.lootboxes);
  };
}

}  // namespace cv
