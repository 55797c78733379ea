/*
 * Drives the clan tab from a private copy of one clan, drawn again as a whole whenever that copy
 * changes. The player's own clan is copied from the clan cache and refreshed by a cache observer,
 * while a foreign clan changes only when it is passed in again, with local edits made on a copy.
 * View events lead to popups or to requests, and Present and Dismiss pair up their subscriptions.
 * Callbacks hold the tab weakly and lock it when they run, so an answer or click that comes late
 * finds nothing and stops.
 */
#include "clans/info/attachable_clan_info_view_controller.h"

#include <algorithm>

#include "app/factory/view_controller_factory.h"
#include "app/model/game_data.h"
#include "app/ui/popups/generic_popup.h"
#include "app/ui/popups/option_popups.h"
#include "shell/config/remote_config.h"
#include "shell/log/logger.h"
#include "shell/text/localization.h"
#include "shell/text/text_utils.h"

namespace cv {

namespace {

// Gives LocalPlayerId an object to refer to when there is no player cache; returning a temporary
// by reference would dangle.
const std::string kNoPlayer;

std::string TabText(const std::string& key, LocalizationPreprocess preprocess = LocalizationPreprocess::None,
                      std::span<const FormatArg> args = {}) {
  return LocalizationService::Localize(key, preprocess, args);
}

// The static cast holds because the weak pointers passed in all come from weak_from_this in this
// class. An expired pointer gives null, so callers test the result before using it.
std::shared_ptr<AttachableClanInfoViewController> LockTab(const std::weak_ptr<ViewController>& weak) {
  return std::static_pointer_cast<AttachableClanInfoViewController>(weak.lock());
}

// Tolerates missing clan rules and an index without a role, so the option titles can be prepared
// before it is known whether a next or previous role exists.
std::string RoleKey(const ClanData* clans, std::int32_t index) {
  const RoleConfig* role = clans ? clans->GetRoleByIndex(index) : nullptr;
  return role ? role->Key : std::string();
}

}  // namespace

AttachableClanInfoViewController::AttachableClanInfoViewController(
    const AttachableClanInfoView* viewPrefab, ViewControllerFactory& vcFactory, MetagameCacheCollection cacheCollection,
    const RemoteConfigCollection& configCollection, const ClanBadgeCollection* clanBadgeCollection,
    FlagCollection* flagCollection, MetagameRequestorCollection requestorCollection,
    ViewControllerFactory& viewControllerFactory, ISceneWireframe& wireframe)
    : AttachableViewControllerImplementation(viewPrefab),
      vcFactory_(vcFactory),
      caches_(std::move(cacheCollection)),
      configs_(configCollection),
      badges_(clanBadgeCollection),
      flags_(flagCollection),
      requestors_(std::move(requestorCollection)),
      viewControllerFactory_(viewControllerFactory),
      wireframe_(wireframe) {}

const ClanData* AttachableClanInfoViewController::Clans() const { return configs_.Clans(); }
const RankData* AttachableClanInfoViewController::Ranks() const { return configs_.Ranks(); }

const std::string& AttachableClanInfoViewController::LocalPlayerId() const {
  return caches_.Player ? caches_.Player->PlayerId() : kNoPlayer;
}

// Runs for the first display and again on each cache change while the own clan is shown. The early
// returns come before any field is written, so the tab keeps its previous state when there is
// nothing to show.
void AttachableClanInfoViewController::SetupPlayerClan() {
  if (!caches_.Clan || !caches_.Clan->HasClan() || !caches_.Clan->PlayerClan()) return;
  const ClanData* clans = Clans();
  const RankData* ranks = Ranks();
  if (!clans || !ranks) {
    Logger::Error("[AttachableClanInfoViewController] The clan rules or the ranks are not configured");
    return;
  }
  // Copied rather than pointed to, so rows and popups work on a stable snapshot even if the cache
  // replaces its clan.
  clan_ = *caches_.Clan->PlayerClan();
  clanId_ = clan_.Id;
  isPlayerClan_ = true;
  const Rank* joinMinRank = ranks->GetByIndex(clans->JoinClanConfig().MinRankIndex);
  // Without the player's own entry nobody here approves anything.
  const MetagameClanMember* me = clan_.GetMemberByPlayerId(LocalPlayerId());
  const bool canApprove = me && clans->CanRoleApproveNewMembers(me->RoleIndex);
  if (AttachableClanInfoView* view = TView()) {
    // The common content goes first and the member buttons second, the same order as for a foreign
    // clan.
    view->SetupWithClan(clan_, joinMinRank, *clans, *ranks, badges_, flags_, clans->MaxMembers(), canApprove);
    view->SetupAsMember(clan_.IsOwnerPlayer);
  }
}

// Also used to redraw after a local change: the join and cancel handlers edit a copy of clan_ and
// pass it back here, so the button states are derived again from the edited applications.
void AttachableClanInfoViewController::SetupForeignClan(const MetagameClan& clan) {
  const ClanData* clans = Clans();
  const RankData* ranks = Ranks();
  if (!clans || !ranks) {
    Logger::Error("[AttachableClanInfoViewController] The clan rules or the ranks are not configured");
    return;
  }
  clan_ = clan;
  clanId_ = clan_.Id;
  isPlayerClan_ = false;
  const std::int32_t maxMembers = clans->MaxMembers();
  const Rank* joinMinRank = ranks->GetByIndex(clans->JoinClanConfig().MinRankIndex);
  const bool hasClan = caches_.Clan && caches_.Clan->HasClan();
  const std::int64_t xp = caches_.Player ? caches_.Player->XP() : 0;
  // Reaching the threshold is enough: with XpNeeded at 1000, 1000 XP can join and 999 cannot.
  // Without a rank there is no threshold.
  const bool canJoin = joinMinRank ? xp >= joinMinRank->XpNeeded : true;
  // A pending application is recognised by the player's id in the clan's own list, which is why
  // the join handler adds an entry there to bring up the cancel state.
  const bool canCancelJoin = clan_.GetApplicationByPlayerId(LocalPlayerId()) != nullptr;
  // The comparison also counts a clan above the limit as full, for example 51 members after the
  // configured maximum is 50.
  const bool isFull = clan_.MembershipCount >= maxMembers;
  if (AttachableClanInfoView* view = TView()) {
    // A visitor has no say over applications, so approval is off whatever role the player holds in
    // another clan.
    view->SetupWithClan(clan_, joinMinRank, *clans, *ranks, badges_, flags_, maxMembers, false);
    view->SetupAsVisitor(hasClan, canJoin, canCancelJoin, isFull);
  }
}

void AttachableClanInfoViewController::Present() {
  AttachableClanInfoView* view = TView();
  if (!view) return;
  // The view and the cache store these handlers. A weak pointer keeps them from prolonging the
  // tab's life or forming an ownership cycle with it.
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The order matters: Dismiss removes the tokens by position, so a new subscription needs the
  // same index there and a new expected count.
  viewTokens_ = {
      view->OnShowPlayerProfile.Add([weak](const std::string& id) {
        if (auto self = LockTab(weak)) self->HandleProfile(id);
      }),
      view->OnAcceptPlayerClicked.Add([weak](const ClanMemberItemView::AcceptPlayerInfo& info) {
        if (auto self = LockTab(weak)) self->HandleAcceptPlayerApplication(info);
      }),
      view->OnRejectPlayerClicked.Add([weak](const std::string& id) {
        if (auto self = LockTab(weak)) self->HandleRejectPlayerApplication(id);
      }),
      view->OnEditButtonClicked.Add([weak] {
        if (auto self = LockTab(weak)) self->OnEditButtonClicked();
      }),
      view->OnLeaveButtonClicked.Add([weak] {
        if (auto self = LockTab(weak)) self->OnLeaveButtonClicked();
      }),
      view->OnJoinButtonClicked.Add([weak] {
        if (auto self = LockTab(weak)) self->OnJoinButtonClicked();
      }),
      view->OnCancelJoinButtonClicked.Add([weak] {
        if (auto self = LockTab(weak)) self->OnCancelJoinButtonClicked();
      }),
  };
  // The observer is what makes changes to the own clan appear without each handler redrawing the
  // tab.
  if (caches_.Clan)
    clanToken_ = caches_.Clan->AddCacheObserverCallback(
        EventKey{this, "OnClanUpdated"},
        [weak](const IMetagameClanCache&) {
          if (auto self = LockTab(weak)) self->OnClanUpdated();
        },
        /*addOnly=*/true);
}

void AttachableClanInfoViewController::Dismiss() {
  // Present fills the list completely or leaves it alone, so the size test tells whether there is
  // anything to unsubscribe and keeps the fixed indexes in range.
  if (AttachableClanInfoView* view = TView(); view && viewTokens_.size() == 7) {
    view->OnShowPlayerProfile.Remove(viewTokens_[0]);
    view->OnAcceptPlayerClicked.Remove(viewTokens_[1]);
    view->OnRejectPlayerClicked.Remove(viewTokens_[2]);
    view->OnEditButtonClicked.Remove(viewTokens_[3]);
    view->OnLeaveButtonClicked.Remove(viewTokens_[4]);
    view->OnJoinButtonClicked.Remove(viewTokens_[5]);
    view->OnCancelJoinButtonClicked.Remove(viewTokens_[6]);
  }
  viewTokens_.clear();
  if (caches_.Clan && clanToken_ != 0) caches_.Clan->RemoveObserverCallback(clanToken_);
  // Zero marks that no observer is registered; resetting it keeps a repeated Dismiss from removing
  // the same token twice.
  clanToken_ = 0;
}

void AttachableClanInfoViewController::OnClanUpdated() {
  // A visited clan is not in the player's clan cache, so a cache change must not replace it on
  // screen.
  if (isPlayerClan_) SetupPlayerClan();
}

void AttachableClanInfoViewController::ReplaceRoot(const std::shared_ptr<IViewController>& screen) {
  // Presenting a new root can release the screens that are showing, this tab included. The local
  // reference keeps the object valid until the call has returned.
  auto keep = KeepAlive();
  // The cast gives null both for a missing screen and for one of another type; in either case the
  // current screen stays.
  auto root = std::dynamic_pointer_cast<ViewController>(screen);
  if (!root) {
    Logger::Error("[AttachableClanInfoViewController] No screen to show next");
    return;
  }
  wireframe_.PresentViewController(root);
}

// Nothing on the tab changes until the answer arrives, because it decides between two outcomes:
// immediate membership opens the player's clan screen, while a pending application keeps the
// visitor view and switches its buttons.
void AttachableClanInfoViewController::OnJoinButtonClicked() {
  IMetagameClanRequestor* requestor = Requestor();
  if (!requestor) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  requestor->JoinClan(
      clanId_, "",
      [weak](const ClanJoinResult& result) {
        auto self = LockTab(weak);
        if (!self) return;
        if (!result.Success) {
          self->ShowMetagameErrorPopup(TabText("unexpectedErrorMessage"));
        } else if (result.Approved) {
          self->ReplaceRoot(self->vcFactory_.CreatePlayerClanViewController());
        } else {
          // Builds a local entry from the player cache, so the tab can show the application
          // without fetching the clan again.
          MetagameClanMemberApplication application;
          if (self->caches_.Player) {
            application.Name = self->caches_.Player->Name();
            application.FlagId = self->caches_.Player->CountryCode();
            application.PlayerId = self->caches_.Player->PlayerId();
            application.XP = self->caches_.Player->XP();
          }
          MetagameClan shown = self->clan_;
          shown.MembersApplications.push_back(std::move(application));
          // The new entry carries the local player's id, so this set-up finds it and passes
          // canCancelJoin as true. The popup follows, over the updated tab.
          self->SetupForeignClan(shown);
          self->ShowWaitForApprovalPopup();
        }
      },
      [weak](const std::string&, const MetagameMetadata&) {
        if (auto self = LockTab(weak)) self->ShowMetagameErrorPopup(TabText("unexpectedErrorMessage"));
      });
}

void AttachableClanInfoViewController::OnCancelJoinButtonClicked() {
  MetagameClan shown = clan_;
  // The pointer must come from the copy's own list, since subtracting data() turns it into an
  // index. For the third application the difference is 2, and begin() + 2 is erased. Without an
  // application the list stays as it is.
  if (const MetagameClanMemberApplication* mine = shown.GetApplicationByPlayerId(LocalPlayerId()))
    shown.MembersApplications.erase(shown.MembersApplications.begin() + (mine - shown.MembersApplications.data()));
  // Redrawn before the request is sent, so the buttons respond at once; the request has no
  // callbacks and its answer does not touch the tab here.
  SetupForeignClan(shown);
  if (IMetagameClanRequestor* requestor = Requestor()) requestor->CancelJoinClan(clanId_, {}, {});
}

void AttachableClanInfoViewController::OnLeaveButtonClicked() {
  const MetagameClan* mine = caches_.Clan ? caches_.Clan->PlayerClan() : nullptr;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The popup does not exist yet when its callback is built, so the callback shares a holder that
  // is filled afterwards. The holder is weak because a strong one would make the popup own itself
  // through its callback.
  auto popupHolder = std::make_shared<std::weak_ptr<IViewController>>();
  auto popup = vcFactory_.CreateConfirmLeaveClanPopup(
      TextUtils::Literal(mine ? mine->Name : clan_.Name),
      [weak, popupHolder] {
        auto self = LockTab(weak);
        // This lock keeps the popup, and with it the running callback, alive while ReplaceRoot
        // takes the old screens down.
        auto popup = popupHolder->lock();
        if (!self) return;
        // Leaving is requested before the hangar screen is created, so that screen is built after
        // the requestor has had its turn with the cache.
        if (IMetagameClanRequestor* requestor = self->Requestor()) requestor->LeaveClan({}, {});
        self->ReplaceRoot(self->vcFactory_.CreateHangarViewController());
      },
      [] {});
  if (!popup) return;
  *popupHolder = popup;
  PresentViewController(popup);
}

void AttachableClanInfoViewController::OnEditButtonClicked() {
  if (auto form = vcFactory_.CreateCreateClanViewController()) PresentViewController(form);
}

void AttachableClanInfoViewController::ShowMetagameErrorPopup(const std::string& text) {
  // Each call creates a new popup; without one the message is dropped and the tab carries on.
  auto popup = viewControllerFactory_.CreateGenericPopupViewController();
  if (!popup) return;
  // A close action of its own (doing nothing) is what lets the popup close
  // itself on its button.
  popup->SetupSingleButton({TabText("serverErrorTitle", LocalizationPreprocess::AllUpperCase), text},
                           {GenericPopupButtonColor::Yellow, TabText("ok", LocalizationPreprocess::AllUpperCase), {}},
                           [] {});
  PresentViewController(popup);
}

void AttachableClanInfoViewController::ShowWaitForApprovalPopup() {
  auto popup = viewControllerFactory_.CreateGenericPopupViewController();
  if (!popup) return;
  popup->SetupSingleButton({TabText("waitForApprovalTitle", LocalizationPreprocess::AllUpperCase),
                            TabText("waitForApprovalMessage")},
                           {GenericPopupButtonColor::Yellow, TabText("ok", LocalizationPreprocess::AllUpperCase), {}},
                           [] {});
  PresentViewController(popup);
}

// In a foreign clan a row leads straight to the profile. In the own clan members are searched
// before applicants, and an id found in neither list, such as one from a row that is no longer
// current, does nothing.
void AttachableClanInfoViewController::HandleProfile(const std::string& playerId) {
  if (!isPlayerClan_) {
    ShowPlayerProfile(playerId);
    return;
  }
  if (const MetagameClanMember* member = clan_.GetMemberByPlayerId(playerId)) {
    HandleProfileForMember(*member);
  } else if (const MetagameClanMemberApplication* application = clan_.GetApplicationByPlayerId(playerId)) {
    HandleProfileForApplicant(*application);
  }
}

void AttachableClanInfoViewController::HandleProfileForApplicant(const MetagameClanMemberApplication& application) {
  ShowPlayerProfile(application.PlayerId);
}

// Builds the option titles and their actions side by side, starting with the profile, which is
// offered for any member. Role options are added when the rules allow them for the viewer's role
// against the target's role.
void AttachableClanInfoViewController::HandleProfileForMember(const MetagameClanMember& selectedPlayerMember) {
  const ClanData* clans = Clans();
  // The argument may refer to an entry in clan_, which a cache update can replace, so the values
  // are copied first.
  const MetagameClanMember target = selectedPlayerMember;
  const std::int32_t t = target.RoleIndex;
  // A higher index is the next role up: for a member at index 1, the promote title names role 1 +
  // 1 = 2 and the demote title names role 1 - 1 = 0.
  const FormatArg promoteArgs[] = {TabText(RoleKey(clans, t + 1))};
  const FormatArg demoteArgs[] = {TabText(RoleKey(clans, t - 1))};
  const std::string profileTitle = TabText("checkPlayerProfile");
  const std::string kickTitle = TabText("banFromClan");
  const std::string promoteTitle = TabText("promoteClanPlayer", LocalizationPreprocess::None, promoteArgs);
  const std::string demoteTitle = TabText("demoteClanPlayer", LocalizationPreprocess::None, demoteArgs);

  // The choice is acted on by its place in the list: two options that
  // translate alike stay two options.
  std::vector<std::string> titles{profileTitle};
  // Must grow in step with titles. If promotion is not allowed but demotion and kicking are, the
  // list is profile, demote, kick, and choosing index 2 runs the kick action.
  std::vector<std::function<void(AttachableClanInfoViewController&)>> actions{
      [id = target.PlayerId](AttachableClanInfoViewController& tab) {
        // Opening another screen has to wait until the options popup is gone, hence a routine.
        // Promoting and demoting show nothing, so they run directly.
        if (auto* view = tab.TView()) view->StartRoutine(tab.ShowProfileRoutine(id));
      }};
  std::vector<std::string> red;
  const MetagameClanMember* me = clan_.GetMemberByPlayerId(LocalPlayerId());
  // On the player's own row, or when the viewer has no entry in the clan, the profile stays the
  // sole option.
  if (clans && me && target.PlayerId != me->PlayerId) {
    const std::int32_t m = me->RoleIndex;
    // Both tests are needed: the role must have a successor, and the viewer's role must be
    // permitted to promote this one.
    if (clans->HasNextRole(t) && clans->CanRolePromoteOther(m, t)) {
      titles.push_back(promoteTitle);
      actions.push_back([id = target.PlayerId](AttachableClanInfoViewController& tab) { tab.PromoteMember(id); });
    }
    if (clans->HasPreviousRole(t) && clans->CanRoleDemoteOther(m, t)) {
      titles.push_back(demoteTitle);
      actions.push_back([id = target.PlayerId](AttachableClanInfoViewController& tab) { tab.DemoteMember(id); });
    }
    if (clans->CanRoleBanOther(m, t)) {
      titles.push_back(kickTitle);
      // The same string goes into both lists, so the popup can tell which of the titles is to be
      // red.
      red.push_back(kickTitle);
      actions.push_back([id = target.PlayerId](AttachableClanInfoViewController& tab) {
        if (auto* view = tab.TView()) view->StartRoutine(tab.BanMember(id));
      });
    }
  }

  std::weak_ptr<ViewController> weak = weak_from_this();
  auto popup = viewControllerFactory_.CreateButtonOptionPopupViewController(
      TextUtils::Literal(target.Name), titles, red, -1,
      [weak, actions](const ButtonOptionPopup::ChooseOptionInfo& info) {
        auto self = LockTab(weak);
        // The index comes from the popup, so it is checked against the list before use; a negative
        // value or one past the end is ignored.
        if (!self || info.OptionIndex < 0 || info.OptionIndex >= static_cast<int>(actions.size())) return;
        actions[static_cast<std::size_t>(info.OptionIndex)](*self);
      });
  if (popup) PresentViewController(popup);
}

void AttachableClanInfoViewController::ShowPlayerProfile(const std::string& playerId) {
  if (auto profile = vcFactory_.CreatePlayerProfileViewController(playerId)) PresentViewController(profile);
}

// The id is taken by value because the coroutine outlives the call; a reference could dangle after
// the first suspension.
Routine AttachableClanInfoViewController::ShowProfileRoutine(std::string playerId) {
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Tested once a frame. A plain frame wait: a predicate object held across
  // the suspension is one more thing the coroutine frame must destroy once.
  for (;;) {
    auto self = LockTab(weak);
    if (!self) co_return;
    if (self->PresentsNothing()) break;
    // The strong reference is dropped before suspending, so a waiting routine does not keep the
    // tab alive. If the tab goes meanwhile, the next lock fails and the routine ends.
    self.reset();
    co_await NextFrame();
  }
  if (auto self = LockTab(weak)) self->ShowPlayerProfile(playerId);
}

// Waits for the options popup to close, then asks for confirmation; the kick request is sent from
// the confirm callback alone.
Routine AttachableClanInfoViewController::BanMember(std::string playerId) {
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Tested once a frame. A plain frame wait: a predicate object held across
  // the suspension is one more thing the coroutine frame must destroy once.
  for (;;) {
    auto self = LockTab(weak);
    if (!self) co_return;
    if (self->PresentsNothing()) break;
    self.reset();
    co_await NextFrame();
  }
  auto self = LockTab(weak);
  if (!self || !self->caches_.Clan) co_return;
  // A clan push may have taken the member out meanwhile.
  const MetagameClan* current = self->caches_.Clan->PlayerClan();
  // Looked up in the cache and not in clan_, so the confirmation shows the current name and is
  // skipped for a member who has already left.
  const MetagameClanMember* member = current ? current->GetMemberByPlayerId(playerId) : nullptr;
  if (!member) co_return;
  auto popup = self->vcFactory_.CreateConfirmKickMemberPopup(
      TextUtils::Literal(member->Name),
      [weak, playerId] {
        // The confirmation can stay open for any length of time, so the tab is locked again when
        // the player confirms.
        auto tab = LockTab(weak);
        if (tab && tab->Requestor()) tab->Requestor()->KickMember(playerId, {}, {});
      },
      [] {});
  if (popup) self->PresentViewController(popup);
}

// No callbacks are passed: a changed role reaches the rows through the cache observer, which sets
// the tab up again.
void AttachableClanInfoViewController::PromoteMember(const std::string& playerId) {
  if (IMetagameClanRequestor* requestor = Requestor()) requestor->PromoteMember(playerId, {}, {});
}

void AttachableClanInfoViewController::DemoteMember(const std::string& playerId) {
  if (IMetagameClanRequestor* requestor = Requestor()) requestor->DemoteMember(playerId, {}, {});
}

void AttachableClanInfoViewController::HandleAcceptPlayerApplication(const ClanMemberItemView::AcceptPlayerInfo& info) {
  // Disabled before the request goes out, so a second tap cannot send the same approval while the
  // first is pending.
  if (info.View) info.View->SetButtonsEnabled(false);
  IMetagameClanRequestor* requestor = Requestor();
  if (!requestor) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  requestor->ApproveClanMemberApplication(
      info.PlayerId, [](const MetagameClan&) {},
      [weak](const std::string&, const MetagameMetadata&) {
        auto self = LockTab(weak);
        if (!self) return;
        self->ShowMetagameErrorPopup(TabText("unexpectedErrorMessage"));
        // The answer rebuilds the rows with working buttons.
        const std::string clanId = self->caches_.Player ? self->caches_.Player->ClanId() : self->clanId_;
        if (IMetagameClanRequestor* requestor = self->Requestor()) requestor->GetClan(clanId, {}, {});
      });
}

void AttachableClanInfoViewController::HandleRejectPlayerApplication(const std::string& playerId) {
  // Needs no disabled buttons or answer handling, unlike approval: the requestor edits the cache
  // first, and that change redraws the list.
  if (IMetagameClanRequestor* requestor = Requestor()) requestor->DenyClanMemberApplication(playerId, {}, {});
}

}  // namespace cv
