#pragma once
// The match-end screen: victory or defeat over the final scoreboard with
// Continue; after an online win Continue opens the rewards page (currencies,
// XP, league, lootbox) whose XP bar fills from the old to the new XP and
// opens the rank-up popup on a new rank.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/ui/templates/fixed_labels.h"
#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "platform/core/event.h"
#include "platform/render/sprite.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

struct Rank;
class RankData;
class RankUpViewController;

class MatchEndView : public RegularView {
 public:
  static constexpr float XpFillSeconds = 2.0f;

  Ref<GameObject> scoreboardContainer, rewardsContainer, victoryHeader, defeatHeader, rewardsArea, lootboxSlotsFull,
      lootboxReceived;
  Ref<Image> lootboxRewardImage;
  Ref<Text> lootboxRewardText, hardRewardText;
  Ref<Text> softMatchBonusText, softLeagueBonusText, softClanBonusText, softTotalRewardText;
  Ref<CanvasGroup> clanRewardGroup;
  Ref<GameObject> clanRewardLocked;
  Ref<Text> xpRewardText;
  Ref<RectTransform> xpProgressBar;  // its maximum anchor's x is the fill
  Ref<Text> rankText;
  Ref<Image> rankIcon;
  Ref<Button> continueButton;
  Ref<Image> leagueBadge, divisionIcon;
  std::int64_t oldXp = 0, newXp = 0;
  const RankData* rankData = nullptr;
  bool hasWon = false, onlineMatch = false;
  Event<> OnContinueClick, OnScoreboardViewClosed;
  Event<const Rank*, const Rank*> OnRankUp;
  // The rewards page's captions, written in the player's language as it shows.
  FixedLabels fixedLabels;

  void Setup(bool won, std::int64_t oldXpValue, std::int64_t newXpValue, std::int64_t hard, std::int64_t soft,
             std::int64_t leagueBonus, std::int64_t clanBonus, const RankData* ranks, SpritePtr leagueBadgeSprite,
             SpritePtr divisionIconSprite);
  void PresentOffline(bool won);
  void SetupLootboxSlotsFull();
  // The lootbox's icon and "+1 " with its name.
  void SetupReceivedLootbox(SpritePtr icon, const std::string& name);
  void ContinuePressed();
  float Fill() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetHeaders(bool won);
  void TriggerXpChange();
  void SetFill(float value);
  void TweenFill(float to, std::function<void()> then = {});
  void ShowRank(const Rank* rank);

  EventToken continueToken_ = 0;
};

class MatchEndViewController : public ViewControllerImplementation<MatchEndView> {
 public:
  // Makes the rank-up popup; none: no popup.
  using RankUpMaker = std::function<std::shared_ptr<RankUpViewController>()>;
  MatchEndViewController(const MatchEndView* viewTemplate, RankUpMaker rankUp)
      : ViewControllerImplementation(viewTemplate), rankUp_(std::move(rankUp)) {}

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  RankUpMaker rankUp_;
  EventToken rankUpToken_ = 0;
};

}  // namespace cv
