/*
 * Fills the match-end page and moves it from the scoreboard to the rewards. Setup or
 * PresentOffline stores the result, and ContinuePressed reads it to choose between opening the
 * rewards and raising OnContinueClick. Opening them starts the XP bar's tweens, which are targeted
 * at the view so that OnDisable can kill them. A changed rank raises OnRankUp, which the
 * controller answers with a popup between its Present and Dismiss.
 */
#include "hud/screens/match_end_view.h"

#include "app/model/game_data.h"
#include "shell/text/format_utils.h"
#include "shell/text/text_utils.h"
#include "app/ui/popups/rank_up_popup.h"
#include "combat/data/purchase_info.h"
#include "platform/tween/tween.h"

namespace cv {

namespace {

void Activate(const Ref<GameObject>& object, bool active) {
  if (GameObject* o = object.Get()) o->SetActive(active);
}

void SetText(const Ref<Text>& label, const std::string& text) {
  if (Text* t = label.Get()) t->SetText(text);
}

// The share of the way from this rank's threshold to the next one's: 150 XP between 100 and 300
// gives 50 / 200 = 0.25. At the last rank the bar is full. The result is not clamped, and next
// must need more XP than rank.
float Progress(std::int64_t xp, const Rank& rank, const Rank* next) {
  if (!next) return 1.0f;
  return (static_cast<float>(xp) - static_cast<float>(rank.XpNeeded)) /
         (static_cast<float>(next->XpNeeded) - static_cast<float>(rank.XpNeeded));
}

}  // namespace

void MatchEndView::SetHeaders(bool won) {
  Activate(victoryHeader, won);
  Activate(defeatHeader, !won);
}

void MatchEndView::Setup(bool won, std::int64_t oldXpValue, std::int64_t newXpValue, std::int64_t hard,
                         std::int64_t soft, std::int64_t leagueBonus, std::int64_t clanBonus, const RankData* ranks,
                         SpritePtr leagueBadgeSprite, SpritePtr divisionIconSprite) {
  Activate(scoreboardContainer, true);
  if (Button* b = continueButton.Get()) b->gameObject()->SetActive(true);
  Activate(rewardsContainer, false);
  oldXp = oldXpValue;
  newXp = newXpValue;
  // Only the pointer is kept, and it is read when Continue opens the rewards, so the ranks must
  // live until the bar has finished. Null skips the XP animation.
  rankData = ranks;
  hasWon = won;
  onlineMatch = true;
  SetHeaders(won);
  const std::string c = TextUtils::GetCurrencyIcon(CurrencyType::Soft) + " ";
  SetText(hardRewardText, "+" + FormatUtils::FormatInteger(hard));
  SetText(softMatchBonusText, c + std::to_string(soft));
  SetText(softLeagueBonusText, c + std::to_string(leagueBonus));
  // Without a clan bonus the line is a bare "0" without the currency icon, dimmed and with the
  // lock shown.
  const bool clan = clanBonus > 0;
  SetText(softClanBonusText, clan ? c + std::to_string(clanBonus) : "0");
  if (CanvasGroup* g = clanRewardGroup.Get()) g->SetAlpha(clan ? 1.0f : 0.3f);
  Activate(clanRewardLocked, !clan);
  SetText(softTotalRewardText, c + std::to_string(leagueBonus + soft + clanBonus));
  SetText(xpRewardText, "+" + std::to_string(newXp - oldXp));
  if (Image* i = leagueBadge.Get()) i->SetSprite(std::move(leagueBadgeSprite));
  if (Image* i = divisionIcon.Get()) i->SetSprite(std::move(divisionIconSprite));
}

// With onlineMatch false, ContinuePressed leaves at the first press even after a win, so the XP
// values are not needed here.
void MatchEndView::PresentOffline(bool won) {
  hasWon = won;
  if (Button* b = continueButton.Get()) b->gameObject()->SetActive(true);
  Activate(scoreboardContainer, true);
  SetHeaders(won);
  Activate(rewardsArea, false);
  onlineMatch = false;
}

void MatchEndView::SetupLootboxSlotsFull() {
  Activate(lootboxSlotsFull, true);
  Activate(lootboxReceived, false);
}

void MatchEndView::SetupReceivedLootbox(SpritePtr icon, const std::string& name) {
  Activate(lootboxSlotsFull, false);
  Activate(lootboxReceived, true);
  if (Image* i = lootboxRewardImage.Get()) i->SetSprite(std::move(icon));
  SetText(lootboxRewardText, "+1 " + name);
}

void MatchEndView::ContinuePressed() {
  GameObject* scoreboard = scoreboardContainer.Get();
  // After an online win the first press swaps the pages. The scoreboard is then inactive, so the
  // next press falls through to OnContinueClick.
  if (scoreboard && scoreboard->activeSelf() && onlineMatch && hasWon) {
    scoreboard->SetActive(false);
    Activate(rewardsContainer, true);
    TriggerXpChange();
    OnScoreboardViewClosed.Raise();
    return;
  }
  OnContinueClick.Raise();
}

float MatchEndView::Fill() const { return xpProgressBar.Get() ? xpProgressBar->anchorMax().x : 0.0f; }

void MatchEndView::SetFill(float value) {
  if (RectTransform* bar = xpProgressBar.Get()) bar->SetAnchorMax({value, bar->anchorMax().y});
}

void MatchEndView::TweenFill(float to, std::function<void()> then) {
  // The callbacks go through this reference rather than the raw pointer, so a step that runs after
  // the view is gone does nothing. It also guards the completion callback, which TriggerXpChange
  // writes with a raw this.
  Ref<MatchEndView> self = this;
  Tween tween = DOTween::To([self] { return self.Get() ? self->Fill() : 0.0f; },
                            [self](float v) {
                              if (MatchEndView* view = self.Get()) view->SetFill(v);
                            },
                            to, XpFillSeconds);
  tween.SetTarget(this);
  if (then) tween.OnComplete([self, then] {
      if (self.Get()) then();
    });
}

void MatchEndView::ShowRank(const Rank* rank) {
  if (!rank) return;
  SetText(rankText, rank->AbbreviationDisplay());
  if (Image* i = rankIcon.Get()) i->SetSprite(rank->Sprite());
}

void MatchEndView::TriggerXpChange() {
  if (!rankData) return;
  const Rank* oldRank = rankData->GetByXp(oldXp);
  const Rank* newRank = rankData->GetByXp(newXp);
  if (!oldRank || !newRank) return;
  const Rank* next = rankData->GetNext(*oldRank);
  SetFill(Progress(oldXp, *oldRank, next));
  ShowRank(oldRank);
  // Both pointers come from the same rankData, so equal addresses mean the same rank. At the last
  // rank the bar simply stays full.
  if (oldRank == newRank) {
    if (next) TweenFill(Progress(newXp, *oldRank, next));
    return;
  }
  // The bar fills up, the new rank is announced, then it restarts from empty. With thresholds 0,
  // 100 and 300, going from 50 to 200 XP runs 0.5 to 1, then 0 to 0.5. Several ranks gained at
  // once are shown as one step.
  TweenFill(1.0f, [this, oldRank, newRank] {
    OnRankUp.Raise(oldRank, newRank);
    ShowRank(newRank);
    const Rank* after = rankData->GetNext(*newRank);
    if (!after) return;
    SetFill(0.0f);
    TweenFill(Progress(newXp, *newRank, after));
  });
}

void MatchEndView::OnEnable() {
  RegularView::OnEnable();
  fixedLabels.Localize();
  if (Button* b = continueButton.Get()) continueToken_ = b->onClick.AddListener([this] { ContinuePressed(); });
}

void MatchEndView::OnDisable() {
  if (Button* b = continueButton.Get()) b->onClick.RemoveListener(continueToken_);
  DOTween::Kill(this);
  RegularView::OnDisable();
}

void MatchEndViewController::Present() {
  MatchEndView* view = TView();
  if (!view) return;
  rankUpToken_ = view->OnRankUp.Add([this](const Rank* oldRank, const Rank* newRank) {
    // Without a maker, or when it returns null, the bar still goes on to the new rank, only
    // without a popup.
    if (!rankUp_ || !oldRank || !newRank) return;
    auto popup = rankUp_();
    if (!popup) return;
    AttachViewController(popup);
    popup->Show(*oldRank, *newRank);
  });
}

void MatchEndViewController::Dismiss() {
  // The handler captures this controller, so it must not stay on the view's event after dismissal.
  if (MatchEndView* view = TView()) view->OnRankUp.Remove(rankUpToken_);
}

}  // namespace cv
