/*
 * Runs the prize reveal as a chain of timelines whose stop listeners raise the events that let the
 * caller go on. One routine, DisplayReward, serves the four prize styles, reading a table of
 * member pointers to find the widgets to fill. StartCeremony empties the tile list, each reveal
 * adds a tile to it, and DisplaySummary animates what has gathered, so the calls must come in that
 * order. Listener tokens are kept so that a replay, a forced stop or destruction can drop the old
 * subscription first.
 */
#include "hangar/lootbox/lootbox_reward_ceremony.h"

#include "shell/log/logger.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween_shortcuts.h"

namespace cv {

using C = LootboxRewardCeremony;

// A style holds member pointers, not widgets, so one static table serves every ceremony instance.
// DisplayReward recognises a style by its address, so these functions must return the static
// object and never a copy.
const C::Style& C::Soft() {
  static const Style style{&C::softCurrencyRewardGroup, &C::softCurrencyRewardTimeline, &C::softCurrencyRewardTitle,
                           &C::softCurrencyRewardText,  &C::softCurrencyRewardAmount,   &C::softCurrencyRewardImage,
                           &C::softCurrencySummaryItem};
  return style;
}
const C::Style& C::Hard() {
  static const Style style{&C::hardCurrencyRewardGroup, &C::hardCurrencyRewardTimeline, &C::hardCurrencyRewardTitle,
                           &C::hardCurrencyRewardText,  &C::hardCurrencyRewardAmount,   &C::hardCurrencyRewardImage,
                           &C::hardCurrencySummaryItem};
  return style;
}
const C::Style& C::Rare() {
  static const Style style{&C::rareRewardGroup, &C::rareRewardTimeline, &C::rareRewardTitle, &C::rareRewardText,
                           &C::rareRewardAmount, &C::rareRewardImage, &C::rareSummaryItem};
  return style;
}
const C::Style& C::Epic() {
  static const Style style{&C::epicRewardGroup, &C::epicRewardTimeline, &C::epicRewardTitle, &C::epicRewardText,
                           &C::epicRewardAmount, &C::epicRewardImage, &C::epicSummaryItem};
  return style;
}
// The order here is the index into styleTokens_, so Rare() owns styleTokens_[2]. Adding a style
// means changing this array, styleTokens_ and the loops that count to 4.
const C::Style* const* C::Styles() {
  static const Style* const styles[4] = {&Soft(), &Hard(), &Rare(), &Epic()};
  return styles;
}

void LootboxRewardCeremony::StartCeremony() {
  gameObject()->SetActive(true);
  CeremonyStarted = true;
  ClearSummaryItems();
  // Without a base timeline the event is raised inside this call, so listeners run before
  // StartCeremony returns and must be attached beforehand.
  if (!timelineBase) {
    Logger::Error("[LootboxRewardCeremony] No base timeline: the prizes follow at once");
    AfterBaseAnimation.Raise();
    return;
  }
  // Dropping the previous listener keeps a second StartCeremony from raising AfterBaseAnimation
  // twice for one stop.
  timelineBase->stopped.Remove(baseToken_);
  baseToken_ = timelineBase->stopped.Add([this](PlayableDirector& timeline) { InvokeAfterBaseAnimation(timeline); });
  timelineBase->Play();
}

void LootboxRewardCeremony::InvokeAfterBaseAnimation(PlayableDirector& timeline) {
  Logger::Get()->Warning("[LootboxRewardCeremony] Timeline {0} stopped", timeline.gameObject()->name());
  AfterBaseAnimation.Raise();
}

void LootboxRewardCeremony::InvokeAfterRewardAnimation(PlayableDirector& timeline) {
  Logger::Get()->Warning("[LootboxRewardCeremony] Timeline {0} stopped", timeline.gameObject()->name());
  // Cleared before the event, because a listener may start the next prize from inside it. That
  // call sets the flag to true, and clearing it afterwards would wipe this out.
  IsAnimatingReward = false;
  AfterRewardAnimation.Raise();
}

void LootboxRewardCeremony::DisplaySoftCurrencyReward(SpritePtr rewardImage, const std::string& title,
                                                      const std::string& text, const std::string& amount) {
  DisplayReward(Soft(), std::move(rewardImage), title, text, amount);
}
void LootboxRewardCeremony::DisplayHardCurrencyReward(SpritePtr rewardImage, const std::string& title,
                                                      const std::string& text, const std::string& amount) {
  DisplayReward(Hard(), std::move(rewardImage), title, text, amount);
}
void LootboxRewardCeremony::DisplayRareReward(SpritePtr rewardImage, const std::string& title, const std::string& text,
                                              const std::string& amount) {
  DisplayReward(Rare(), std::move(rewardImage), title, text, amount);
}
void LootboxRewardCeremony::DisplayEpicReward(SpritePtr rewardImage, const std::string& title, const std::string& text,
                                              const std::string& amount) {
  DisplayReward(Epic(), std::move(rewardImage), title, text, amount);
}

// The shared path of the four Display methods: silence and hide whatever was showing, add the
// summary tile, fill the style's widgets, then subscribe and play. Widgets that are not set are
// skipped.
void LootboxRewardCeremony::DisplayReward(const Style& style, SpritePtr rewardImage, const std::string& title,
                                          const std::string& text, const std::string& amount) {
  StopRewardTimelines();
  IsAnimatingReward = true;
  // The tile is added before the timeline is checked, so a style without one still appears in the
  // summary. The sprite is copied here because the large image below needs it too.
  AddItemToSummary((this->*style.tile).Get(), rewardImage, amount);
  if (GameObject* group = (this->*style.group).Get()) group->SetActive(true);
  currentTimeline_ = this->*style.timeline;
  if (Image* image = (this->*style.image).Get()) image->SetSprite(rewardImage);
  if (Text* t = (this->*style.title).Get()) t->SetText(title);
  if (Text* t = (this->*style.text).Get()) t->SetText(text);
  if (Text* t = (this->*style.amount).Get()) t->SetText(amount);
  PlayableDirector* timeline = currentTimeline_.Get();
  if (!timeline) {
    Logger::Error("[LootboxRewardCeremony] A reward style has no timeline: its reveal ends at once");
    // Nothing will report a stop in this case, so the reveal is finished by hand, in the same
    // order as in InvokeAfterRewardAnimation.
    IsAnimatingReward = false;
    AfterRewardAnimation.Raise();
    return;
  }
  const Style* const* styles = Styles();
  // Finds the token slot by comparing addresses. The listener is attached before Play, so the stop
  // cannot come unheard.
  for (int i = 0; i < 4; ++i) {
    if (styles[i] != &style) continue;
    timeline->stopped.Remove(styleTokens_[i]);
    styleTokens_[i] = timeline->stopped.Add([this](PlayableDirector& t) { InvokeAfterRewardAnimation(t); });
  }
  timeline->Play();
}

// Hides the prize groups and the summary, and halts the style timelines without raising
// AfterRewardAnimation. IsAnimatingReward is left alone; callers that begin a new phase set it
// themselves.
void LootboxRewardCeremony::StopRewardTimelines() {
  currentTimeline_ = nullptr;
  const Style* const* styles = Styles();
  for (int i = 0; i < 4; ++i) {
    if (GameObject* group = (this->*styles[i]->group).Get()) group->SetActive(false);
  }
  if (summaryGroup) summaryGroup->SetActive(false);
  // Unsubscribed first, so stopping reports nothing.
  for (int i = 0; i < 4; ++i) {
    PlayableDirector* timeline = (this->*styles[i]->timeline).Get();
    if (!timeline) continue;
    timeline->stopped.Remove(styleTokens_[i]);
    styleTokens_[i] = 0;
    timeline->Stop();
  }
}

void LootboxRewardCeremony::SkipCurrentAnimation() {
  // Only moves the time; the reveal still ends through the timeline's stop listener. During the
  // summary currentTimeline_ is null, so a skip does nothing.
  if (PlayableDirector* timeline = currentTimeline_.Get()) timeline->SetTime(timeline->duration());
}

void LootboxRewardCeremony::AddItemToSummary(const RewardSummaryAnimation* itemTemplate, SpritePtr rewardImage,
                                             const std::string& amountText) {
  if (!itemTemplate) {
    Logger::Error("[LootboxRewardCeremony] A reward style has no summary tile");
    return;
  }
  // Without a grid the tiles go directly under the ceremony's own transform.
  Transform* parent = summaryGrid ? summaryGrid->transform() : transform();
  auto* tile = Instantiate(itemTemplate, parent);
  if (!tile) return;
  tile->SetSprite(std::move(rewardImage));
  tile->SetAmountText(amountText);
  tile->gameObject()->SetActive(true);
  summaryItems.emplace_back(tile);
}

void LootboxRewardCeremony::DisplaySummary() {
  StopRewardTimelines();
  IsAnimatingReward = true;
  // A summary still running is stopped first, so two routines never pop the same tiles or clear
  // the flag early.
  StopRoutine(summaryRoutine_);
  summaryRoutine_ = StartRoutine(AnimateSummary());
}

// Five tiles with four per line take 0.3 s for the panel, 5 x 0.1 s for the tiles and 1.7 s of
// hold, 2.5 s in all. Three tiles fit on one line, skip the panel step and take 2.0 s. The end
// shows only in IsAnimatingReward; no event is raised.
Routine LootboxRewardCeremony::AnimateSummary() {
  // A missing grid gives 0, which the test below treats as no line limit, so the panel keeps its
  // height.
  const int perLine = summaryGrid ? summaryGrid->constraintCount : 0;
  if (rewardBaseTransform && perLine > 0 && static_cast<int>(summaryItems.size()) > perLine) {
    const Vector2 size = rewardBaseTransform->sizeDelta();
    DOSizeDelta(rewardBaseTransform.Get(), {size.x, heightExtended}, PanelSeconds);
    co_await WaitForSeconds(PanelSeconds);
  }
  if (summaryGroup) summaryGroup->SetActive(true);
  // A copy: a tile destroyed meanwhile reads as null.
  const std::vector<Ref<RewardSummaryAnimation>> tiles = summaryItems;
  for (const auto& tile : tiles) {
    if (tile) tile->RewardMotionIn();
    co_await WaitForSeconds(TileStaggerSeconds);
  }
  // The last tile started 0.1 s before this hold, which gives it 1.8 s for a pop-in of about 1.5
  // s.
  co_await WaitForSeconds(SummaryHoldSeconds);
  IsAnimatingReward = false;
}

void LootboxRewardCeremony::ResetCeremony() {
  CeremonyStarted = false;
  ClearSummaryItems();
  SetPanelHeight(heightMin);
  if (timelineBase) {
    // Unsubscribed before Stop, so a reset is not taken for the end of the base animation.
    timelineBase->stopped.Remove(baseToken_);
    baseToken_ = 0;
    timelineBase->Stop();
  }
  StopRewardTimelines();
}

void LootboxRewardCeremony::ClearSummaryItems() {
  // The tiles of an earlier run would otherwise show in this run's summary.
  for (const auto& tile : summaryItems)
    if (tile) Destroy(tile->gameObject());
  summaryItems.clear();
}

void LootboxRewardCeremony::SetPanelHeight(float height) {
  if (!rewardBaseTransform) return;
  rewardBaseTransform->SetSizeDelta({rewardBaseTransform->sizeDelta().x, height});
}

// The listeners capture this, so they must be gone before the component is, even if the timelines
// live on.
void LootboxRewardCeremony::OnDestroy() {
  if (timelineBase) timelineBase->stopped.Remove(baseToken_);
  const Style* const* styles = Styles();
  for (int i = 0; i < 4; ++i)
    if (PlayableDirector* timeline = (this->*styles[i]->timeline).Get()) timeline->stopped.Remove(styleTokens_[i]);
}

}  // namespace cv
