#pragma once
// The clan war rewards popup, opened from the running war: the time left,
// both badges and the score bar, the chests the clan would earn now and what
// one chest holds. Fades in over 0.5 s; the close button or a backdrop tap
// fades it out over 0.5 s, then it dismisses and destroys itself.
#include <functional>
#include <memory>
#include <string>

#include "app/model/lootbox_collection.h"
#include "app/model/metagame_caches.h"
#include "app/model/metagame_config_collection.h"
#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "app/widgets/score_progress_bar.h"
#include "clans/badge/clan_badge_view.h"
#include "metagame/data/item_data.h"
#include "platform/core/event.h"
#include "platform/render/sprite.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class ClanWarsRewardsView final : public RegularView {
 public:
  static constexpr const char* TemplateName = "ClanWarsRewardsView";

  Ref<CanvasGroup> canvasGroup;
  Ref<Text> description;
  Ref<ClanBadgeView> clanBadge1, clanBadge2;
  Ref<Text> currentRewardsText;
  Ref<ScoreProgressBar> progressBar;
  Ref<Image> chestIcon;
  Ref<Text> chestItems, chestSoft, chestHard;
  Ref<Button> closeButton, backdrop;

  Event<> OnClose;

  // A null icon hides the chest image.
  void Setup(std::shared_ptr<IMetagameClanWarsCache> war, const MetagameClan& localPlayerClan,
             const std::string& opponentId, const ClanBadgeInfo& opponentBadge, const ClanBadgeCollection* badgeCollection,
             float progress, const SpritePtr& lootboxIcon, const LootboxRewardsConfig& rewards);
  void Show();
  // Fades out over 0.5 s, deactivates the view, then runs onCompletion.
  void Hide(std::function<void()> onCompletion);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void WriteDescription();

  std::shared_ptr<IMetagameClanWarsCache> war_;
  EventToken closeToken_ = 0, backdropToken_ = 0;
  Tween fade_;
};

class ClanWarsRewardsViewController final : public ViewControllerImplementation<ClanWarsRewardsView> {
 public:
  ClanWarsRewardsViewController(const ClanWarsRewardsView* viewTemplate, MetagameCacheCollection caches,
                                const MetagameConfigCollection& configs, const ClanBadgeCollection* badges,
                                const LootboxCollection* lootboxes);

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  void Close();

  MetagameCacheCollection caches_;
  const MetagameConfigCollection& configs_;
  const ClanBadgeCollection* badges_;
  const LootboxCollection* lootboxes_;
  EventToken closeToken_ = 0;
  bool closing_ = false;
};

void RegisterClanWarsRewardsTemplate();

}  // namespace cv
