#pragma once
// The leaderboards screen: shows the leaderboards cache, never asks the
// backend. The current tab waits (the loading object shown) while its board
// has not arrived and shows again at the next change of the cache; once
// shown, a cache change does not redraw it until the tab is chosen again.
// A row opens that player's profile, the league info button the league
// progression popup; the top bar's league button switches to the league tab.
#include "app/ui/topbar/top_bar_view_controller.h"
#include "clans/competition/leaderboard_view.h"

namespace cv {

class LeaderboardViewController final : public TopBarViewControllerImplementation<LeaderboardView> {
 public:
  static constexpr const char* ViewTitleKey = "leaderboards";

  LeaderboardViewController(const LeaderboardView* viewTemplate, ISceneWireframe& wireframe,
                            ViewControllerFactory& vcFactory, MetagameCacheCollection cacheCollection,
                            MetagameConfigCollection& configCollection, FlagCollection& flags,
                            LeagueCollection& leagues, LeaderboardType initialTab);

  LeaderboardType CurrentLeaderboard() const { return currentLeaderboard_; }
  bool WaitingForData() const { return waitingForData_; }

 protected:
  void Present() override;
  void Dismiss() override;
  void HandleLeagueClick() override { ShowTab(LeaderboardType::League); }
  void HandleLeagueChanged() override;

 private:
  void ShowTab(LeaderboardType type);
  void SetupLeaguePanel();
  void SetLeagueImages();
  void OnLeaderboardsChanged();
  void OnRowClicked(const std::string& playerId);
  void OnLeagueInfoClicked();
  void PresentOnTop(ViewControllerPtr child);

  LeaderboardType currentLeaderboard_;
  bool waitingForData_ = false;
  std::vector<std::pair<Event<>*, EventToken>> viewTokens_;
  EventToken rowToken_ = 0, playerToken_ = 0, boardsToken_ = 0;
};

}  // namespace cv
