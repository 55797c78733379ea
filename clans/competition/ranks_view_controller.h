#pragma once
// The ranks screen: the top bar's screen over the ranks ladder, set up on
// presentation with the rank table and the player's experience. Its own
// ranks button does nothing.
#include "app/ui/topbar/top_bar_view_controller.h"
#include "clans/competition/ranks_view.h"

namespace cv {

class RanksViewController final : public TopBarViewControllerImplementation<RanksView> {
 public:
  static constexpr const char* ViewTitleKey = "ranks";

  RanksViewController(const RanksView* viewTemplate, ISceneWireframe& wireframe, ViewControllerFactory& vcFactory,
                      MetagameCacheCollection cacheCollection, MetagameConfigCollection& configCollection,
                      FlagCollection& flags, LeagueCollection& leagues)
      : TopBarViewControllerImplementation(viewTemplate, ViewTitleKey, wireframe, vcFactory,
                                           std::move(cacheCollection), configCollection, flags, leagues) {}

 protected:
  void Present() override {
    TopBarViewControllerImplementation::Present();
    if (RanksView* view = TView())
      view->Setup(configCollection->rankData, cacheCollection.Player ? cacheCollection.Player->XP() : 0);
  }
  void HandleRanksClick() override {}
};

}  // namespace cv
