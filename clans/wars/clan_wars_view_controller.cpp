/*
 * Turns the war screen's two buttons into actions and lays the view out from the caches. A claim
 * passes from OnClaimReward to the requestor and its answer to OnRewardsClaimed, which stores the
 * awarded boxes. ShowBox then walks them by index, each dismissed or skipped box leading to the
 * next after a frame, until FinishClaim marks the war claimed and leaves. Callbacks hold the
 * screen weakly and do nothing once it is gone, and code that needs the view asks TView for it
 * afresh, since it may vanish between steps.
 */
#include "clans/wars/clan_wars_view_controller.h"

#include <utility>

#include "hangar/lootbox/lootbox_opening_view_controller.h"
#include "hangar/scene/lootbox_model.h"
#include "shell/log/logger.h"
#include "platform/scene/templates.h"

namespace cv {

namespace {
// Returns null once the screen is destroyed, so callers test the result. The static cast holds
// because the weak pointers passed in are made by this class from its own weak_from_this.
std::shared_ptr<ClanWarsViewController> LockWarScreen(const std::weak_ptr<ViewController>& weak) {
  return std::static_pointer_cast<ClanWarsViewController>(weak.lock());
}
}  // namespace

ClanWarsViewController::ClanWarsViewController(const ClanWarsView* viewTemplate, ISceneWireframe& wireframe,
                                               ViewControllerFactory& vcFactory,
                                               MetagameCacheCollection cacheCollection,
                                               MetagameRequestorCollection requestorCollection,
                                               MetagameConfigCollection& configCollection, FlagCollection& flags,
                                               LeagueCollection& leagues, const ClanBadgeCollection* badges,
                                               const LootboxCollection* lootboxes)
    : TopBarViewControllerImplementation(viewTemplate, ViewTitleKey, wireframe, vcFactory, std::move(cacheCollection),
                                         configCollection, flags, leagues),
      requestorCollection_(std::move(requestorCollection)),
      badges_(badges),
      lootboxes_(lootboxes) {}

// The base runs first, so that the view is there for Layout and for the button handlers. The
// tokens are kept because Dismiss needs them to detach the same handlers.
void ClanWarsViewController::Present() {
  TopBarViewControllerImplementation::Present();
  Layout();
  std::weak_ptr<ViewController> weak = weak_from_this();
  if (ClanWarsView* view = TView()) {
    claimToken_ = view->OnClaimRewardClick.Add([weak] {
      if (auto self = LockWarScreen(weak)) self->OnClaimReward();
    });
    learnMoreToken_ = view->OnLearnMoreClick.Add([weak] {
      if (auto self = LockWarScreen(weak)) self->OnLearnMore();
    });
  }
  // Called at once as well: the layout runs twice on opening.
  if (cacheCollection.ClanWars)
    warsToken_ = cacheCollection.ClanWars->AddCacheObserverCallback(EventKey{this, "OnClanWarsChanged"},
                                                                    [weak](const IMetagameClanWarsCache&) {
                                                                      if (auto self = LockWarScreen(weak)) self->Layout();
                                                                    });
}

// Undoes what Present attached. The view is checked again after the base call, and the tokens
// return to 0, the value that stands for no subscription.
void ClanWarsViewController::Dismiss() {
  TopBarViewControllerImplementation::Dismiss();
  if (ClanWarsView* view = TView()) {
    view->OnClaimRewardClick.Remove(claimToken_);
    view->OnLearnMoreClick.Remove(learnMoreToken_);
  }
  claimToken_ = learnMoreToken_ = 0;
  StopObservingWars();
}

void ClanWarsViewController::StopObservingWars() {
  // FinishClaim stops observing before the screen is left, and Dismiss calls this again. The zero
  // token turns that second call into a no-op.
  if (cacheCollection.ClanWars && warsToken_ != 0) cacheCollection.ClanWars->RemoveObserverCallback(warsToken_);
  warsToken_ = 0;
}

// The view and both clan caches are required. A missing player cache only leaves the player id
// empty, and the war is still laid out.
void ClanWarsViewController::Layout() {
  ClanWarsView* view = TView();
  if (!view || !cacheCollection.ClanWars || !cacheCollection.Clan) return;
  const std::string playerId = cacheCollection.Player ? cacheCollection.Player->PlayerId() : std::string();
  view->Setup(cacheCollection.ClanWars, *cacheCollection.Clan, configCollection->ClanWars(), badges_,
              lootboxes_, playerId);
}

void ClanWarsViewController::OnLearnMore() {
  if (auto popup = vcFactory->CreateClanWarsRewardsViewController()) PresentViewController(std::move(popup));
}

void ClanWarsViewController::OnClaimReward() {
  ClanWarsView* view = TView();
  if (!view || claiming_ || !requestorCollection_.ClanWars) return;
  // Without a clan (left or kicked while the screen is open) the claim
  // sends nothing and answers nothing: the button must not wait for it.
  if (!cacheCollection.Clan || !cacheCollection.Clan->HasClan()) {
    Logger::Error("[ClanWarsViewController] A claim without a clan");
    return;
  }
  // One claim at a time: a second tap would open a second round of boxes.
  claiming_ = true;
  if (view->claimRewardButton) view->claimRewardButton->SetInteractable(false);
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The answer may come after the screen has closed, so both handlers capture the weak pointer and
  // not `this`.
  requestorCollection_.ClanWars->ClaimRewards(
      [weak](const protos::ClanWarRewards& rewards) {
        if (auto self = LockWarScreen(weak)) self->OnRewardsClaimed(rewards);
      },
      [weak](const std::string& code, const MetagameMetadata&) {
        auto self = LockWarScreen(weak);
        if (!self) return;
        Logger::Error("[ClanWarsViewController] The claim failed: {0}", code);
        // Both locks are undone here: the flag that stops OnClaimReward and the button's own
        // state. After a success this class leaves the button disabled, as the boxes and the exit
        // follow.
        self->claiming_ = false;
        if (ClanWarsView* v = self->TView(); v && v->claimRewardButton) v->claimRewardButton->SetInteractable(true);
      });
}

void ClanWarsViewController::OnRewardsClaimed(const protos::ClanWarRewards& rewards) {
  claiming_ = false;
  // Copied because the boxes are opened over many frames, long after the reference given to this
  // handler has ended.
  rewards_ = rewards;
  ClanWarsView* view = TView();
  if (!view) return;
  // An answer without boxes still goes through FinishClaim, so the war is marked claimed and the
  // player is not held on the screen.
  if (rewards_.lootboxes().empty()) {
    Logger::Error("[ClanWarsViewController] The claim awarded no box");
    view->StartRoutine(FinishClaim());
    return;
  }
  ShowBox(0);
}

Routine ClanWarsViewController::ShowBoxAfterFrame(int index) {
  co_await WaitForEndOfFrame();
  ShowBox(index);
}

// An index at or past the count ends the chain. With two boxes that both cannot be shown, the
// calls are ShowBox(0), ShowBox(1) and ShowBox(2), and the last one finishes the claim.
void ClanWarsViewController::ShowBox(int index) {
  ClanWarsView* view = TView();
  if (!view) return;
  const int count = rewards_.lootboxes_size();
  if (index >= count) {
    view->StartRoutine(FinishClaim());
    return;
  }
  const protos::ClanWarLootbox& box = rewards_.lootboxes(index);
  const Lootbox* lootbox = lootboxes_ ? lootboxes_->GetById(box.quality()) : nullptr;
  LootboxModel* model = lootbox ? Templates::Get<LootboxModel>(lootbox->model) : nullptr;
  // Null for an unknown quality, and also when the factory returns nothing or a controller of
  // another type. All these cases take the skip below.
  auto opening = lootbox ? std::dynamic_pointer_cast<LootboxOpeningViewController>(
                               vcFactory->CreateLootboxOpeningViewController(model))
                         : nullptr;
  if (!opening) {
    // Its rewards are booked already; only the ceremony is left out.
    Logger::Error("[ClanWarsViewController] No lootbox {0} to open: box {1} of {2} skipped", box.quality(), index + 1,
                  count);
    view->StartRoutine(ShowBoxAfterFrame(index + 1));
    return;
  }
  opening->SetupWithRewards(box.rewards());
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The rewards are set and this handler is added before the opening is presented, so no dismissal
  // can be missed. For the last of three boxes index is 2, 2 + 1 reaches 3 and the claim finishes;
  // before that the next box opens a frame later.
  opening->AfterDismiss.Add([weak, index] {
    auto self = LockWarScreen(weak);
    if (!self) return;
    ClanWarsView* v = self->TView();
    if (!v) return;
    if (index + 1 >= self->rewards_.lootboxes_size()) v->StartRoutine(self->FinishClaim());
    else v->StartRoutine(self->ShowBoxAfterFrame(index + 1));
  });
  PresentViewController(opening);
}

// Observing stops before SetClaimed, so that the change to the cache cannot lay out a screen that
// is about to go.
Routine ClanWarsViewController::FinishClaim() {
  StopObservingWars();
  if (cacheCollection.ClanWars) cacheCollection.ClanWars->SetClaimed();
  co_await WaitForEndOfFrame();
  // The hangar replaces this screen: held until the call returns.
  auto keep = weak_from_this().lock();
  HandleBackClick();
}

}  // namespace cv
