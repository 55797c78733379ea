/*
 * Turns a set of rewards into a queue of reveal steps and plays them through the view's two
 * ceremonies. Control passes along by events: the chest's entry starts a waiting routine, the
 * routine opens the lid, the opened lid starts the prize ceremony, and the end of that ceremony's
 * base animation runs the first step. After that, taps drive the queue until it is empty and the
 * screen dismisses itself. Subscriptions are held as tokens, which are removed before a handler is
 * added again and on dismissal. SetupWithRewards must fill the queue, since the routine waits for
 * it.
 */
#include "hangar/lootbox/lootbox_opening_view_controller.h"

#include <functional>
#include <string>
#include <vector>

#include "shell/log/logger.h"
#include "metagame/data/item_data.h"
#include "protocol/wire/map_order.h"
#include "rewards.pb.h"

namespace cv {

LootboxOpeningViewController::LootboxOpeningViewController(const LootboxOpeningView* viewTemplate,
                                                           const ConsumableCollection* consumableCollection,
                                                           const LootboxModel* lootboxModel)
    : ViewControllerImplementation(viewTemplate),
      consumableCollection_(consumableCollection),
      lootboxModel_(lootboxModel) {}

// Steps are appended and the queue is not cleared, so a second call would put its prizes behind
// the first summary. Two valid consumables, 50 diamonds and no coins give four steps: two
// consumables, the diamonds and the summary.
void LootboxOpeningViewController::SetupWithRewards(const protos::Rewards& rewards) {
  // The decoded map keeps no order: by id, so a reveal is the same every time.
  for (const auto& [itemId, count] : InWireOrder(rewards.consumables(), {})) {
    // A missing collection is treated like an unknown id: the consumable is logged and skipped,
    // and the other rewards still show.
    const Consumable* consumable = consumableCollection_ ? consumableCollection_->GetById(itemId) : nullptr;
    if (!consumable) {
      Logger::Error("[LootboxOpeningViewController] No consumable {0} in the catalogue: its reveal is left out",
                    QuotedForLog(itemId));
      continue;
    }
    // A count of zero is logged as well, whereas zero currency is left out silently further down.
    if (count <= 0) {
      Logger::Error("[LootboxOpeningViewController] Consumable {0} granted {1} times: its reveal is left out",
                    QuotedForLog(itemId), count);
      continue;
    }
    // The step runs much later, on a tap, so it holds its own copy and not a pointer into the
    // catalogue.
    const Consumable shown = *consumable;
    const std::int32_t amount = count;
    actionQueue_.push_back([this, shown, amount] {
      if (LootboxOpeningView* view = TView()) view->ShowConsumable(shown, amount);
    });
  }
  // One message covers both currencies, and the checks below stay separate: with -5 diamonds and
  // 100 coins the error is logged and the coins are still revealed.
  if (rewards.hard() < 0 || rewards.soft() < 0)
    Logger::Error("[LootboxOpeningViewController] Negative currency granted ({0} diamonds, {1} coins): left out",
                  rewards.hard(), rewards.soft());
  if (rewards.hard() > 0) {
    const std::int64_t hard = rewards.hard();
    actionQueue_.push_back([this, hard] {
      if (LootboxOpeningView* view = TView()) view->ShowCurrency("hard", hard);
    });
  }
  if (rewards.soft() > 0) {
    const std::int64_t soft = rewards.soft();
    actionQueue_.push_back([this, soft] {
      if (LootboxOpeningView* view = TView()) view->ShowCurrency("soft", soft);
    });
  }
  // The summary is queued even when there are no rewards at all. The queue is therefore not empty
  // after setup, which is the condition WaitRewardsResponse waits for.
  actionQueue_.push_back([this] {
    if (LootboxOpeningView* view = TView()) view->ShowSummary();
  });
}

void LootboxOpeningViewController::Present() {
  LootboxOpeningView* view = TView();
  if (!view) return;
  // Removing first keeps a repeated Present from leaving two handlers, which would make one tap
  // count twice.
  view->OnScreenTap.Remove(tapToken_);
  tapToken_ = view->OnScreenTap.Add([this] { HandleScreenTap(); });
  // The handler goes on before StartCeremony below, so the end of the entry cannot be missed.
  if (LootboxOpeningCeremony* box = view->OpeningCeremony()) {
    box->AfterBoxEnter.Remove(enterToken_);
    enterToken_ = box->AfterBoxEnter.Add([this] { WaitRewards(); });
  }
  SetVisibleUpwards(false);
  StartCeremony();
}

void LootboxOpeningViewController::Dismiss() {
  // This comes before the check for the view, so the visibility that Present switched off is
  // restored even when the view is gone.
  SetVisibleUpwards(true);
  LootboxOpeningView* view = TView();
  if (!view) return;
  view->OnScreenTap.Remove(tapToken_);
  if (LootboxOpeningCeremony* box = view->OpeningCeremony()) {
    box->AfterBoxEnter.Remove(enterToken_);
    box->AfterBoxOpen.Remove(openToken_);
  }
  if (LootboxRewardCeremony* prizes = view->RewardCeremony()) prizes->AfterBaseAnimation.Remove(baseToken_);
  tapToken_ = enterToken_ = openToken_ = baseToken_ = 0;
}

void LootboxOpeningViewController::StartCeremony() {
  LootboxOpeningView* view = TView();
  LootboxOpeningCeremony* box = view ? view->OpeningCeremony() : nullptr;
  // The flag keeps a second call from restarting a chest that is already under way.
  if (box && !box->CeremonyStarted) box->StartCeremony(lootboxModel_);
}

void LootboxOpeningViewController::WaitRewards() {
  if (LootboxOpeningView* view = TView()) view->StartRoutine(WaitRewardsResponse());
}

Routine LootboxOpeningViewController::WaitRewardsResponse() {
  // The routine runs on the view; the controller may be gone when it resumes.
  std::weak_ptr<ViewController> weak = weak_from_this();
  // This is the shortest idle time of the chest: rewards that are already queued still wait out
  // this second.
  co_await WaitForSeconds(RewardsWaitSeconds);
  // Named, not a temporary in the co_await: GCC 12 destroys such a
  // temporary twice, and this one holds a weak reference. A std::function,
  // not a bare closure: a closure type in a coroutine's frame is a
  // -Wsubobject-linkage warning in unity batches.
  const std::function<bool()> answered = [weak] {
    // If the controller is gone, the cast yields null and the condition counts as met. The wait
    // then ends and the routine stops below, where it would otherwise poll for as long as the view
    // lives.
    auto self = std::static_pointer_cast<LootboxOpeningViewController>(weak.lock());
    return !self || !self->actionQueue_.empty();
  };
  co_await WaitUntil(answered);
  auto self = std::static_pointer_cast<LootboxOpeningViewController>(weak.lock());
  if (!self) co_return;
  LootboxOpeningView* view = self->TView();
  LootboxOpeningCeremony* box = view ? view->OpeningCeremony() : nullptr;
  if (!box) co_return;
  view->OpeningStarted = true;
  box->OpenBox();
  box->AfterBoxOpen.Remove(self->openToken_);
  // The handler holds a plain pointer because a shared one would let the event keep the controller
  // alive. Dismiss removes the handler through openToken_.
  LootboxOpeningViewController* raw = self.get();
  self->openToken_ = box->AfterBoxOpen.Add([raw] { raw->StartRewardsCeremony(); });
}

void LootboxOpeningViewController::StartRewardsCeremony() {
  LootboxOpeningView* view = TView();
  LootboxRewardCeremony* prizes = view ? view->RewardCeremony() : nullptr;
  if (!prizes || prizes->CeremonyStarted) return;
  prizes->AfterBaseAnimation.Remove(baseToken_);
  // The flag is set before the first step runs, so a tap during that first reveal can already skip
  // it.
  baseToken_ = prizes->AfterBaseAnimation.Add([this] {
    revealing_ = true;
    ShowNextPrize();
  });
  prizes->StartCeremony();
}

// Each call takes one step; the call that finds the queue empty closes the screen. With coins
// alone, the first call shows the coins, the second the summary and the third dismisses.
void LootboxOpeningViewController::ShowNextPrize() {
  if (!actionQueue_.empty()) {
    // The step is moved out and its slot removed before it runs, so the queue is already up to
    // date if the step leads back here.
    auto step = std::move(actionQueue_.front());
    actionQueue_.pop_front();
    step();
    return;
  }
  SelfDismiss();
}

void LootboxOpeningViewController::HandleScreenTap() {
  LootboxOpeningView* view = TView();
  LootboxRewardCeremony* prizes = view ? view->RewardCeremony() : nullptr;
  // Until the base animation has shown the first step a tap would run a
  // step early and the base's end would run the next (or close the screen).
  if (!prizes || !prizes->CeremonyStarted || !revealing_) return;
  // A tap during a reveal finishes it and leaves the queue alone, so moving on from a running
  // reveal takes two taps.
  if (prizes->IsAnimatingReward) {
    prizes->SkipCurrentAnimation();
  } else {
    ShowNextPrize();
  }
}

}  // namespace cv
