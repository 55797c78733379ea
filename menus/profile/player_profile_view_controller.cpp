/*
 * Runs one profile screen: presenting it subscribes to the view and the caches and fills the view,
 * either from the local caches or from a single request, and dismissing it takes the subscriptions
 * down. Callbacks hold a weak pointer and lock it first, so an event or answer that outlives the
 * screen is dropped. Changes of the own player or clan go through the same view setup as the first
 * fill, while leaderboard changes touch the rank alone. The blocked state of the clan button spans
 * Present and the clan click handler, so the two must change together.
 */
#include "menus/profile/player_profile_view_controller.h"

#include "app/factory/customization_tabs.h"
#include "shell/log/logger.h"
#include "metagame/cache/player_leaderboard.h"
#include "metagame/requestors/metagame_player_requestor.h"

namespace cv {

namespace {

// weak_from_this yields a pointer to the base controller, hence the downcast. The result is null
// once the screen is gone, which callers must test.
template <typename T>
std::shared_ptr<PlayerProfileViewController> LockProfile(const std::weak_ptr<T>& weak) {
  return std::dynamic_pointer_cast<PlayerProfileViewController>(weak.lock());
}

}  // namespace

PlayerProfileViewController::PlayerProfileViewController(
    std::string playerId, const PlayerProfileView* viewTemplate, ISceneWireframe& wireframe,
    ViewControllerFactory& factory, MetagameCacheCollection cacheCollection, MetagameConfigCollection& configCollection,
    FlagCollection& flags, const AircraftPrefabsCollection* models, MetagameRequestorCollection requestorCollection,
    LeagueCollection& leagueCollection, const ClanBadgeCollection* badges, const PaintJobCollection* paintJobs,
    const DecalCollection* decals)
    : TopBarViewControllerImplementation(viewTemplate, ScreenTitleKey, wireframe, factory, std::move(cacheCollection),
                                         configCollection, flags, leagueCollection),
      playerId_(std::move(playerId)),
      models_(models),
      requestors_(std::move(requestorCollection)),
      badges_(badges),
      paintJobs_(paintJobs),
      decals_(decals) {}

PlayerProfileView::Catalogues PlayerProfileViewController::Catalogues() const {
  return {flags, models_, configCollection, leagues, paintJobs_, decals_, badges_};
}

// Reached from the player and clan cache callbacks, which Present registers for the own profile
// only, so the view is told true. The aircraft are not sorted here as they are in Present.
void PlayerProfileViewController::RebuildOwnProfile() {
  if (PlayerProfileView* view = TView()) view->SetupProfileData(true, MetagameProfile(cacheCollection), Catalogues());
}

void PlayerProfileViewController::Present() {
  TopBarViewControllerImplementation::Present();
  PlayerProfileView* view = TView();
  if (!view) return;
  // A strong pointer captured in the screen's own events would keep the screen alive through
  // itself.
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Pairs each token with its event so that Dismiss can remove them in one loop. It fits events
  // without arguments; ClanInfoClicked carries an id and therefore has its own token.
  auto on = [&](Event<>& event, void (PlayerProfileViewController::*handler)()) {
    viewTokens_.push_back({&event, event.Add([weak, handler] {
                             if (auto self = LockProfile(weak)) ((*self).*handler)();
                           })});
  };
  on(view->EditNameClicked, &PlayerProfileViewController::HandleEditNameClick);
  on(view->DecalClicked, &PlayerProfileViewController::HandleDecalClick);
  on(view->PaintJobClicked, &PlayerProfileViewController::HandlePaintJobClick);
  viewTokens_.push_back({&view->JoinClanClicked, view->JoinClanClicked.Add([weak] {
                           if (auto self = LockProfile(weak)) self->HandleJoinClanClick();
                         })});
  clanClickToken_ = view->ClanInfoClicked.Add([weak](const std::string& clanId) {
    if (auto self = LockProfile(weak)) self->HandleClanProfileClick(clanId);
  });
  // The clan screen closing gives the clan button back.
  childToken_ = ViewControllerDismissed.Add([weak](IViewController*) {
    // The clan is released only here because the clan screen was given a pointer into shownClan_.
    // Which controller was dismissed is not checked.
    if (auto self = LockProfile(weak)) {
      self->shownClan_.reset();
      if (PlayerProfileView* v = self->TView()) v->SetClanInfoButtonInteractable(true);
    }
  });

  // Without a player cache nobody counts as the local player, so even the own id is then fetched
  // like a stranger's.
  isItMe_ = cacheCollection.Player && cacheCollection.Player->PlayerId() == playerId_;
  if (isItMe_) {
    MetagameProfile profile(cacheCollection);
    profile.SortAirplanesByWinsLosses();
    view->SetupProfileData(true, profile, Catalogues());
    // Another player's profile never gets here: its player and clan tokens stay 0, and Dismiss
    // skips them.
    if (cacheCollection.Player)
      playerToken_ = cacheCollection.Player->AddCacheObserverCallback(
          EventKey{this, "OnProfilePlayerCacheUpdated"},
          [weak](const IMetagamePlayerCache& cache) {
            if (auto self = LockProfile(weak)) self->OnPlayerCacheUpdated(cache);
          },
          true);
    if (cacheCollection.Clan)
      clanToken_ = cacheCollection.Clan->AddCacheObserverCallback(
          EventKey{this, "OnProfileClanCacheUpdated"},
          [weak](const IMetagameClanCache& cache) {
            if (auto self = LockProfile(weak)) self->OnClanCacheUpdated(cache);
          },
          true);
  } else {
    view->SetupLoading();
    // GetProfile is called on the concrete requestor. A missing requestor and one of another type
    // both give null and end in the error state.
    auto* players = dynamic_cast<MetagamePlayerRequestor*>(requestors_.Player.get());
    if (!players) {
      Logger::Error("[PlayerProfileViewController] No player requestor to fetch {0}", playerId_);
      view->SetupError();
    } else {
      players->GetProfile(
          playerId_,
          [weak](MetagameProfile profile) {
            auto self = LockProfile(weak);
            // The answer comes later, when the screen may be gone or may have lost its view, so
            // both are tested again before use.
            if (!self || !self->TView()) return;
            profile.SortAirplanesByWinsLosses();
            self->TView()->SetupProfileData(false, profile, self->Catalogues());
          },
          [weak](const std::string& code, const MetagameMetadata&) {
            auto self = LockProfile(weak);
            if (!self || !self->TView()) return;
            Logger::Error("[PlayerProfileViewController] The profile of {0} could not be fetched: {1}",
                          self->playerId_, code);
            self->TView()->SetupError();
          });
    }
  }
  // Registered for the own and the fetched profile alike, because the rank is set apart from the
  // rest of the profile data.
  if (cacheCollection.Leaderboards)
    leaderboardToken_ = cacheCollection.Leaderboards->AddCacheObserverCallback(
        EventKey{this, "OnLeaderboardCacheUpdated"}, [weak](const IMetagameLeaderboardsCache& cache) {
          if (auto self = LockProfile(weak)) self->OnLeaderboardCacheUpdated(cache);
        });
}

void PlayerProfileViewController::Dismiss() {
  TopBarViewControllerImplementation::Dismiss();
  // A token of 0 means nothing was registered with that cache.
  if (cacheCollection.Player && playerToken_) cacheCollection.Player->RemoveObserverCallback(playerToken_);
  if (cacheCollection.Clan && clanToken_) cacheCollection.Clan->RemoveObserverCallback(clanToken_);
  if (cacheCollection.Leaderboards && leaderboardToken_)
    cacheCollection.Leaderboards->RemoveObserverCallback(leaderboardToken_);
  playerToken_ = clanToken_ = leaderboardToken_ = 0;
  // viewTokens_ holds raw pointers to events inside the view, so they may be followed only while
  // the view exists. Without it the list is just cleared.
  if (PlayerProfileView* view = TView()) {
    for (auto& [event, token] : viewTokens_) event->Remove(token);
    view->ClanInfoClicked.Remove(clanClickToken_);
  }
  viewTokens_.clear();
  clanClickToken_ = 0;
  ViewControllerDismissed.Remove(childToken_);
  childToken_ = 0;
}

void PlayerProfileViewController::OnPlayerCacheUpdated(const IMetagamePlayerCache&) { RebuildOwnProfile(); }

void PlayerProfileViewController::OnClanCacheUpdated(const IMetagameClanCache&) { RebuildOwnProfile(); }

// Shows the position of the first leader with this id. A missing board or a player absent from it
// leaves the rank display as it was.
void PlayerProfileViewController::OnLeaderboardCacheUpdated(const IMetagameLeaderboardsCache& cache) {
  const PlayerLeaderboard* board = cache.GetLeaderboard(LeaderboardType::Global);
  if (!board || !TView()) return;
  for (const PlayerEntry& entry : board->Leaders) {
    if (entry.Id != playerId_) continue;
    TView()->SetupLeaderboardRank(entry.Position);
    return;
  }
}

void PlayerProfileViewController::HandleEditNameClick() {
  if (IsPresentingViewController()) return;
  if (auto popup = vcFactory->CreateChangeNameViewController()) PresentViewController(popup);
}

void PlayerProfileViewController::OpenCustomization(bool decals) {
  // The new root replaces this screen: keep it alive to the end of the call.
  auto self = shared_from_this();
  ViewControllerPtr screen = vcFactory->CreateCustomizationViewController();
  if (!screen) return;
  // The screen is presented before a tab is chosen, so one without tabs still opens and the lack
  // is only logged.
  if (auto root = std::dynamic_pointer_cast<ViewController>(screen)) wireframe->PresentViewController(root);
  auto* tabs = dynamic_cast<ICustomizationTabs*>(screen.get());
  if (!tabs) {
    Logger::Error("[PlayerProfileViewController] The customisation screen has no tabs to open");
    return;
  }
  if (decals)
    tabs->HandleDecalTabClick();
  else
    tabs->HandlePaintJobTabClick();
}

void PlayerProfileViewController::HandleDecalClick() { OpenCustomization(true); }

void PlayerProfileViewController::HandlePaintJobClick() { OpenCustomization(false); }

void PlayerProfileViewController::HandleClanProfileClick(const std::string& clanId) {
  PlayerProfileView* view = TView();
  if (!view || IsPresentingViewController()) return;
  // Blocked before any request starts, so a second click cannot start another. Each path below
  // that opens no screen has to unblock it again.
  view->SetClanInfoButtonInteractable(false);
  const std::string ownClan = cacheCollection.Player ? cacheCollection.Player->ClanId() : std::string();
  // The own clan has a separate screen and needs no fetch. An empty own id means no clan and must
  // not match an empty clanId.
  if (!ownClan.empty() && ownClan == clanId) {
    if (auto screen = vcFactory->CreatePlayerClanViewController()) PresentViewController(screen);
    else view->SetClanInfoButtonInteractable(true);
    return;
  }
  if (!requestors_.Clan) {
    view->SetClanInfoButtonInteractable(true);
    return;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  requestors_.Clan->GetClan(
      clanId,
      [weak](MetagameClan clan) {
        auto self = LockProfile(weak);
        if (!self || !self->TView()) return;
        // Stored in the member first, since the factory receives its address; the callback's own
        // copy ends with the callback.
        self->shownClan_ = std::move(clan);
        auto screen = self->vcFactory->CreateClanViewController(&*self->shownClan_);
        // Another screen may have opened over the profile during the request. The clan screen is
        // then dropped and the button given back.
        if (screen && !self->IsPresentingViewController()) self->PresentViewController(screen);
        else self->TView()->SetClanInfoButtonInteractable(true);
      },
      [weak](const std::string& code, const MetagameMetadata&) {
        auto self = LockProfile(weak);
        if (!self || !self->TView()) return;
        Logger::Error("[PlayerProfileViewController] The clan could not be fetched: {0}", code);
        self->TView()->SetClanInfoButtonInteractable(true);
      });
}

}  // namespace cv
