#pragma once
// The player profile: the local player's, built from the caches and rebuilt
// on every change of the player or clan cache, or another player's, fetched
// once (loading, then the data or the error state). The own profile offers
// editing the name, joining a clan and shortcuts to paint jobs and decals.
//
// The clan button is blocked while its clan is fetched or its screen is
// open, and comes back when the request fails or that screen closes.
#include <memory>
#include <optional>
#include <string>

#include "shell/text/clan_badge_collection.h"
#include "app/ui/topbar/top_bar_view_controller.h"
#include "menus/profile/player_profile_view.h"

namespace cv {

class PlayerProfileViewController : public TopBarViewControllerImplementation<PlayerProfileView> {
 public:
  static constexpr const char* ScreenTitleKey = "profile";

  PlayerProfileViewController(std::string playerId, const PlayerProfileView* viewTemplate, ISceneWireframe& wireframe,
                              ViewControllerFactory& factory, MetagameCacheCollection cacheCollection,
                              MetagameConfigCollection& configCollection, FlagCollection& flags,
                              const AircraftPrefabsCollection* models, MetagameRequestorCollection requestorCollection,
                              LeagueCollection& leagueCollection, const ClanBadgeCollection* badges,
                              const PaintJobCollection* paintJobs, const DecalCollection* decals);

  const std::string& PlayerId() const { return playerId_; }
  bool IsItMe() const { return isItMe_; }

  void OnLeaderboardCacheUpdated(const IMetagameLeaderboardsCache& cache);
  void OnPlayerCacheUpdated(const IMetagamePlayerCache& cache);
  void OnClanCacheUpdated(const IMetagameClanCache& cache);
  void HandleEditNameClick();
  void HandleDecalClick();
  void HandlePaintJobClick();
  void HandleClanProfileClick(const std::string& clanId);

 protected:
  void Present() override;
  void Dismiss() override;
  // Leaves this screen; the name button of its own bar opens nothing.
  void HandleBackClick() override { SelfDismiss(); }
  void HandleNameClick() override {}

 private:
  PlayerProfileView::Catalogues Catalogues() const;
  void RebuildOwnProfile();
  void OpenCustomization(bool decals);

  std::string playerId_;
  const AircraftPrefabsCollection* models_;
  MetagameRequestorCollection requestors_;
  const ClanBadgeCollection* badges_;
  const PaintJobCollection* paintJobs_;
  const DecalCollection* decals_;
  bool isItMe_ = false;
  // The clan the clan screen shows, kept while it is open.
  std::optional<MetagameClan> shownClan_;
  std::vector<std::pair<Event<>*, EventToken>> viewTokens_;
  EventToken clanClickToken_ = 0, playerToken_ = 0, clanToken_ = 0, leaderboardToken_ = 0, childToken_ = 0;
};

}  // namespace cv
