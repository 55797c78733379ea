/*
 * Connects the leaderboards view to the player and leaderboards caches. Presenting sets the texts
 * and images that belong to no single board, subscribes to the view's events and to both caches,
 * then opens the initial tab. From there tab buttons, arriving data and league changes all lead to
 * ShowTab, which reads the cache and chooses between the rows and the loading object. The tokens
 * kept from the subscriptions are what Dismiss needs to undo them.
 */
#include "clans/competition/leaderboard_view_controller.h"

#include <utility>

namespace cv {

namespace {

// Gives null once the controller is gone, which turns a late event into a no-op. The cast is
// unchecked; it holds because the callers pass a pointer taken from this class's own
// weak_from_this().
std::shared_ptr<LeaderboardViewController> LockBoards(const std::weak_ptr<ViewController>& weak) {
  return std::static_pointer_cast<LeaderboardViewController>(weak.lock());
}

}  // namespace

// The initial tab is only stored here; Present opens it once the handlers are in place.
LeaderboardViewController::LeaderboardViewController(const LeaderboardView* viewTemplate, ISceneWireframe& wireframe,
                                                     ViewControllerFactory& vcFactory,
                                                     MetagameCacheCollection cacheCollection,
                                                     MetagameConfigCollection& configCollection, FlagCollection& flags,
                                                     LeagueCollection& leagues, LeaderboardType initialTab)
    : TopBarViewControllerImplementation(viewTemplate, ViewTitleKey, wireframe, vcFactory, std::move(cacheCollection),
                                         configCollection, flags, leagues),
      currentLeaderboard_(initialTab) {}

void LeaderboardViewController::Present() {
  TopBarViewControllerImplementation::Present();
  LeaderboardView* view = TView();
  if (!view) return;
  if (view->globalTab) view->globalTab->SetTitle(LocalizationService::Localize("leaderboardGlobal"));
  if (view->loadingObject)
    if (Text* label = view->loadingObject->GetComponent<Text>()) label->SetText(LocalizationService::Localize("loading"));
  if (cacheCollection.Player) view->SetRegionalFlag(flags->GetByCountryCode(cacheCollection.Player->CountryCode()));
  SetLeagueImages();

  std::weak_ptr<ViewController> weak = weak_from_this();
  // Keeps the event's address beside its token, since Dismiss must remove a handler from the very
  // event that issued the token. The row event carries an argument, does not fit this list and so
  // has its own token.
  auto on = [&](Event<>& event, auto handler) {
    viewTokens_.push_back({&event, event.Add([weak, handler] {
                             if (auto self = LockBoards(weak)) handler(*self);
                           })});
  };
  on(view->OnGlobalTabButtonClick, [](LeaderboardViewController& self) { self.ShowTab(LeaderboardType::Global); });
  on(view->OnRegionalTabButtonClick, [](LeaderboardViewController& self) { self.ShowTab(LeaderboardType::Regional); });
  on(view->OnLeagueTabButtonClick, [](LeaderboardViewController& self) { self.ShowTab(LeaderboardType::League); });
  on(view->OnLeagueInfoButtonClick, [](LeaderboardViewController& self) { self.OnLeagueInfoClicked(); });
  rowToken_ = view->OnRowClicked.Add([weak](const std::string& id) {
    if (auto self = LockBoards(weak)) self->OnRowClicked(id);
  });

  // Either cache may be absent; its token then stays 0, which Dismiss reads as nothing to remove.
  if (cacheCollection.Player)
    playerToken_ = cacheCollection.Player->AddCacheObserverCallback(
        EventKey{this, "OnLeaderboardPlayerChanged"}, [weak](const IMetagamePlayerCache&) {
          if (auto self = LockBoards(weak)) self->SetLeagueImages();
        });
  if (cacheCollection.Leaderboards)
    boardsToken_ = cacheCollection.Leaderboards->AddCacheObserverCallback(
        EventKey{this, "OnLeaderboardsChanged"}, [weak](const IMetagameLeaderboardsCache&) {
          if (auto self = LockBoards(weak)) self->OnLeaderboardsChanged();
        });
  ShowTab(currentLeaderboard_);
}

void LeaderboardViewController::Dismiss() {
  TopBarViewControllerImplementation::Dismiss();
  // These pointers lead into the view, so the list is emptied right after use.
  for (auto& [event, token] : viewTokens_) event->Remove(token);
  viewTokens_.clear();
  if (LeaderboardView* view = TView()) view->OnRowClicked.Remove(rowToken_);
  if (cacheCollection.Player && playerToken_ != 0) cacheCollection.Player->RemoveObserverCallback(playerToken_);
  if (cacheCollection.Leaderboards && boardsToken_ != 0)
    cacheCollection.Leaderboards->RemoveObserverCallback(boardsToken_);
  rowToken_ = playerToken_ = boardsToken_ = 0;
}

// A tier unknown to the catalogue gives a null league sprite, while the division sprite is still
// looked up. Without a player cache the images stay as they are.
void LeaderboardViewController::SetLeagueImages() {
  LeaderboardView* view = TView();
  if (!view || !cacheCollection.Player) return;
  const League league = cacheCollection.Player->League();
  const LeagueData* tier = leagues->GetById(league.TierId);
  view->SetLeagueImage(tier ? tier->Sprite() : nullptr, leagues->GetDivisionSprite(league.Division));
}

void LeaderboardViewController::SetupLeaguePanel() {
  LeaderboardView* view = TView();
  if (!view || !view->leagueDetailsPanel) return;
  // Without a player cache a default League stands in, so the end date and the match bonus are
  // still filled in.
  const League league = cacheCollection.Player ? cacheCollection.Player->League() : League{};
  const LeagueData* tier = leagues->GetById(league.TierId);
  view->leagueDetailsPanel->Setup(
      league, tier ? tier->Sprite() : nullptr, leagues->GetDivisionSprite(league.Division),
      configCollection->leaguesData.GetLeagueEndDateTime(),
      static_cast<float>(configCollection->scoreData.RemoteConfig().MatchFinishedSoftCurrencyReward));
}

// Calling this for the tab already open is the way to refresh it: the board is read again and
// handed to the tab anew.
void LeaderboardViewController::ShowTab(LeaderboardType type) {
  LeaderboardView* view = TView();
  if (!view) return;
  currentLeaderboard_ = type;
  const PlayerLeaderboard* board =
      cacheCollection.Leaderboards ? cacheCollection.Leaderboards->GetLeaderboard(type) : nullptr;
  if (type == LeaderboardType::League) SetupLeaguePanel();
  // Only a null board counts as not arrived. A board with no leaders ends the wait and shows an
  // empty list.
  waitingForData_ = board == nullptr;
  switch (type) {
    case LeaderboardType::Global: view->SetGlobalTabActive(); break;
    case LeaderboardType::Regional: view->SetRegionalTabActive(); break;
    case LeaderboardType::League: view->SetLeagueTabActive(); break;
  }
  view->SetLoading(waitingForData_);
  if (board)
    if (LeaderboardTabView* tab = view->TabView(type)) tab->SetLeaderboard(*board);
}

void LeaderboardViewController::OnLeaderboardsChanged() {
  // If the regional tab waits and only the global board arrives, ShowTab finds null again and the
  // wait goes on. If the open tab already has its board, the change is ignored.
  if (waitingForData_) ShowTab(currentLeaderboard_);
}

void LeaderboardViewController::HandleLeagueChanged() {
  TopBarViewControllerImplementation::HandleLeagueChanged();
  if (currentLeaderboard_ == LeaderboardType::League) ShowTab(LeaderboardType::League);
}

void LeaderboardViewController::OnRowClicked(const std::string& playerId) {
  PresentOnTop(vcFactory->CreatePlayerProfileViewController(playerId));
}

void LeaderboardViewController::OnLeagueInfoClicked() {
  PresentOnTop(vcFactory->CreateLeagueProgressionViewController());
}

void LeaderboardViewController::PresentOnTop(ViewControllerPtr child) {
  // A null from the factory leaves this screen as it is.
  if (child) PresentViewController(std::move(child));
}

}  // namespace cv
