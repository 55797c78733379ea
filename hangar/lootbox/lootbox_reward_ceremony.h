#pragma once
// The prize half of the lootbox opening screen: a base animation, then one
// presentation per prize in one of four styles (coins, diamonds, rare item,
// epic item), each adding a tile to the summary grid, and at last the
// summary, whose tiles pop in one after another.
//
//   not started --StartCeremony--> base animation --stops--> idle
//   idle --Display*Reward--> presenting (IsAnimatingReward) --timeline stops--> idle
//   idle --DisplaySummary--> summary animating (IsAnimatingReward) --2 s or so--> idle
//
// The presentations and the base are authored timelines; a presentation that
// never stops never ends its reveal.
#include <string>
#include <vector>

#include "hangar/lootbox/reward_summary_animation.h"
#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/tween/playable_director.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace cv {

class LootboxRewardCeremony final : public Component {
 public:
  static constexpr float PanelSeconds = 0.3f;
  static constexpr float TileStaggerSeconds = 0.1f;
  static constexpr float SummaryHoldSeconds = 1.7f;

  Ref<RectTransform> rewardBaseTransform;
  float heightMin = 420.0f;
  float heightExtended = 620.0f;
  Ref<PlayableDirector> timelineBase;

  Ref<GameObject> softCurrencyRewardGroup;
  Ref<PlayableDirector> softCurrencyRewardTimeline;
  Ref<Text> softCurrencyRewardTitle, softCurrencyRewardText, softCurrencyRewardAmount;
  Ref<Image> softCurrencyRewardImage;

  Ref<GameObject> hardCurrencyRewardGroup;
  Ref<PlayableDirector> hardCurrencyRewardTimeline;
  Ref<Text> hardCurrencyRewardTitle, hardCurrencyRewardText, hardCurrencyRewardAmount;
  Ref<Image> hardCurrencyRewardImage;

  Ref<GameObject> rareRewardGroup;
  Ref<PlayableDirector> rareRewardTimeline;
  Ref<Text> rareRewardTitle, rareRewardText, rareRewardAmount;
  Ref<Image> rareRewardImage;

  Ref<GameObject> epicRewardGroup;
  Ref<PlayableDirector> epicRewardTimeline;
  Ref<Text> epicRewardTitle, epicRewardText, epicRewardAmount;
  Ref<Image> epicRewardImage;

  Ref<GameObject> summaryGroup;
  Ref<GridLayoutGroup> summaryGrid;
  Ref<RewardSummaryAnimation> softCurrencySummaryItem, hardCurrencySummaryItem, rareSummaryItem, epicSummaryItem;
  // The tiles added so far, in reveal order.
  std::vector<Ref<RewardSummaryAnimation>> summaryItems;

  bool CeremonyStarted = false;
  bool IsAnimatingReward = false;
  Event<> AfterBaseAnimation;
  Event<> AfterRewardAnimation;

  void StartCeremony();
  void DisplaySoftCurrencyReward(SpritePtr rewardImage, const std::string& title, const std::string& text,
                                 const std::string& amount);
  void DisplayHardCurrencyReward(SpritePtr rewardImage, const std::string& title, const std::string& text,
                                 const std::string& amount);
  void DisplayRareReward(SpritePtr rewardImage, const std::string& title, const std::string& text,
                         const std::string& amount);
  void DisplayEpicReward(SpritePtr rewardImage, const std::string& title, const std::string& text,
                         const std::string& amount);
  void DisplaySummary();
  Routine AnimateSummary();
  // Sends the playing presentation to its end.
  void SkipCurrentAnimation();
  void AddItemToSummary(const RewardSummaryAnimation* itemTemplate, SpritePtr rewardImage,
                        const std::string& amountText);
  void StopRewardTimelines();
  void ResetCeremony();
  void InvokeAfterBaseAnimation(PlayableDirector& timeline);
  void InvokeAfterRewardAnimation(PlayableDirector& timeline);

  PlayableDirector* currentTimeline() const { return currentTimeline_.Get(); }

 protected:
  void OnDestroy() override;

 private:
  struct Style {
    Ref<GameObject> LootboxRewardCeremony::*group;
    Ref<PlayableDirector> LootboxRewardCeremony::*timeline;
    Ref<Text> LootboxRewardCeremony::*title;
    Ref<Text> LootboxRewardCeremony::*text;
    Ref<Text> LootboxRewardCeremony::*amount;
    Ref<Image> LootboxRewardCeremony::*image;
    Ref<RewardSummaryAnimation> LootboxRewardCeremony::*tile;
  };
  static const Style& Soft();
  static const Style& Hard();
  static const Style& Rare();
  static const Style& Epic();
  static const Style* const* Styles();

  void DisplayReward(const Style& style, SpritePtr rewardImage, const std::string& title, const std::string& text,
                     const std::string& amount);
  void ClearSummaryItems();
  void SetPanelHeight(float height);

  Ref<PlayableDirector> currentTimeline_;
  EventToken baseToken_ = 0;
  // One stop listener per style, in Styles() order.
  EventToken styleTokens_[4] = {0, 0, 0, 0};
  RoutineId summaryRoutine_ = 0;
};

}  // namespace cv
