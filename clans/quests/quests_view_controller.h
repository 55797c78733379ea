#pragma once
// The daily quests screen: filled from the quests cache on presentation and
// on every change of it. A row's claim goes to the quests requestor without
// callbacks (it marks the quest claimed at once, so the screen redraws before
// the backend answers); the chest claim locks its button until the answer
// and opens the lootbox ceremony of the chest that was due when it was
// tapped. Leaving the screen stores when the quests were last seen.
#include <memory>

#include "app/model/lootbox_collection.h"
#include "app/model/metagame_requestors.h"
#include "app/ui/topbar/top_bar_view_controller.h"
#include "clans/quests/quests_view.h"

namespace cv {

class QuestsViewController final : public TopBarViewControllerImplementation<QuestsView> {
 public:
  static constexpr const char* ViewTitleKey = "quests";

  QuestsViewController(const QuestsView* viewTemplate, ISceneWireframe& wireframe, ViewControllerFactory& vcFactory,
                       MetagameCacheCollection cacheCollection, MetagameRequestorCollection requestorCollection,
                       MetagameConfigCollection& configCollection, LootboxCollection* lootboxCollection,
                       FlagCollection& flags, LeagueCollection& leagues);

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  void OnQuestsChanged(const IMetagameQuestsCache& cache);
  void OnClaimQuest(const MetagameQuest& quest);
  void OnClaimQuestBox();
  const Lootbox* ChestLootbox(std::int32_t cycle) const;

  MetagameRequestorCollection requestorCollection_;
  LootboxCollection* lootboxCollection_;
  EventToken questToken_ = 0, boxToken_ = 0, cacheToken_ = 0;
};

}  // namespace cv
