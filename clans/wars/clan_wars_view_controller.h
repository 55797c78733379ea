#pragma once
// The clan wars screen: lays the view out from the clan wars cache on
// presentation and on every change of it; the rewards button opens the
// rewards popup; the claim button sends the claim (locked until the answer,
// free again after a failure) and then plays one lootbox opening per box
// awarded, one after the other, before the war is marked claimed and the
// hangar becomes the root screen.
#include <memory>
#include <string>

#include "app/model/lootbox_collection.h"
#include "app/model/metagame_requestors.h"
#include "app/ui/topbar/top_bar_view_controller.h"
#include "clan_war_info.pb.h"
#include "clans/wars/clan_wars_view.h"

namespace cv {

class ClanWarsViewController final : public TopBarViewControllerImplementation<ClanWarsView> {
 public:
  static constexpr const char* ViewTitleKey = "clanWars";

  ClanWarsViewController(const ClanWarsView* viewTemplate, ISceneWireframe& wireframe, ViewControllerFactory& vcFactory,
                         MetagameCacheCollection cacheCollection, MetagameRequestorCollection requestorCollection,
                         MetagameConfigCollection& configCollection, FlagCollection& flags, LeagueCollection& leagues,
                         const ClanBadgeCollection* badges, const LootboxCollection* lootboxes);

  // A claim was sent and its answer has not come.
  bool Claiming() const { return claiming_; }

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  void Layout();
  void OnClaimReward();
  void OnLearnMore();
  void OnRewardsClaimed(const protos::ClanWarRewards& rewards);
  // Opens box `index`, or skips on to the next one it cannot show.
  void ShowBox(int index);
  Routine ShowBoxAfterFrame(int index);
  Routine FinishClaim();
  void StopObservingWars();

  MetagameRequestorCollection requestorCollection_;
  const ClanBadgeCollection* badges_;
  const LootboxCollection* lootboxes_;
  protos::ClanWarRewards rewards_;
  bool claiming_ = false;
  EventToken claimToken_ = 0, learnMoreToken_ = 0, warsToken_ = 0;
};

}  // namespace cv
