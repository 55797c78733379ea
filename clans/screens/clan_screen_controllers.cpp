/*
 * Runs the four clan screens: fills them with tabs or buttons and decides where back and a change
 * of clan lead. In the player clan and join-or-create screens, Present registers cache observers
 * and view handlers that hold the screen weakly, and Dismiss removes them by their tokens. An
 * observer may fire while it is being registered, so presenting_ spans Present and makes
 * ReplaceRootScreen wait until the presentation is over. The player clan screen builds a tab when
 * it is first chosen and later only switches its view, while the clan and search screens attach a
 * single tab.
 */
#include "clans/screens/clan_screen_controllers.h"

#include "app/model/game_data.h"
#include "shell/config/remote_config.h"
#include "shell/log/logger.h"
#include "shell/text/localization.h"

namespace cv {

namespace {

// These ids arrive through OnTabSelected and are also the keys of attachedViews_, so they must
// equal the tab ids set in the view. An id that matches none of them builds no tab.
constexpr const char* kInfoTab = "InfoTab";
constexpr const char* kSearchTab = "SearchTab";
constexpr const char* kWarsTab = "WarsTab";

// Gives null once the screen is gone, so a late callback does nothing. Otherwise the returned
// pointer keeps the screen alive for the whole callback, which matters because OnClanChanged may
// replace the very screen it runs on.
template <typename T>
std::shared_ptr<T> LockClanScreen(const std::weak_ptr<ViewController>& weak) {
  return std::dynamic_pointer_cast<T>(weak.lock());
}

// The hangar as the new root, built when it is shown.
ScreenFactoryCall HangarScreen(ViewControllerFactory* factory) {
  // Captures the factory pointer and not the screen that asks, since a delayed call can run after
  // that screen was dismissed. The factory has to outlive the call.
  return [factory] { return factory->CreateHangarViewController(); };
}

// Creates the host's one tab unless it has one: the tab placed in the
// content area, set up, then attached (which presents it).
template <typename Host>
void AttachSingleTab(Host& host, Transform* content, const std::function<ViewControllerPtr()>& make,
                     const std::function<void(IViewController&)>& setup) {
  // Makes repeated SetupView calls harmless: with one controller already attached, nothing is
  // built or attached a second time.
  if (!host.attachedViewControllers().empty()) return;
  ViewControllerPtr tab = make();
  if (!tab) return;
  PlaceTab(*tab, content);
  if (setup) setup(*tab);
  host.AttachViewController(tab);
}

}  // namespace

// ---- Player clan screen ----

PlayerClanViewController::PlayerClanViewController(const PlayerClanView* viewTemplate, ISceneWireframe& wireframe,
                                                   ViewControllerFactory& vcFactory,
                                                   MetagameCacheCollection cacheCollection,
                                                   MetagameConfigCollection& configCollection, FlagCollection& flags,
                                                   LeagueCollection& leagues, ClanInfoTabSetup infoTabSetup)
    : TopBarViewControllerImplementation(viewTemplate, "", wireframe, vcFactory, std::move(cacheCollection),
                                         configCollection, flags, leagues),
      infoTabSetup_(std::move(infoTabSetup)) {}

void PlayerClanViewController::Present() {
  // Stays true until every registration below is done, so that OnClanChanged can tell a report
  // made during Present from a later one.
  presenting_ = true;
  TopBarViewControllerImplementation::Present();
  PlayerClanView* view = TView();
  std::weak_ptr<ViewController> weak = weak_from_this();
  if (view) {
    const std::pair<Ref<SettingsTab>, const char*> titles[] = {
        {view->infoTab, "clanInfo"}, {view->searchTab, "clanSearch"}, {view->warsTab, "clanWars"}};
    for (const auto& [tab, key] : titles)
      if (tab) tab->SetTitle(LocalizationService::Localize(key, LocalizationPreprocess::AllUpperCase));
  }
  // The cache can report its present state during this call. If the player has no clan by then,
  // OnClanChanged already asks for the hangar here, before the tab handler is added.
  if (cacheCollection.Clan)
    clanToken_ = cacheCollection.Clan->AddCacheObserverCallback(
        EventKey{this, "OnClanChanged"}, [weak](const IMetagameClanCache& cache) {
          if (auto self = LockClanScreen<PlayerClanViewController>(weak)) self->OnClanChanged(cache);
        });
  if (view) {
    // Added before the view subscribes to its tabs, so a selection raised by the subscription
    // itself reaches HandleTabSelection and builds the first tab.
    tabToken_ = view->OnTabSelected.Add([weak](const std::string& tabId) {
      if (auto self = LockClanScreen<PlayerClanViewController>(weak)) self->HandleTabSelection(tabId);
    });
    view->SubscribeToTabsSelection();
  }
  presenting_ = false;
}

void PlayerClanViewController::Dismiss() {
  TopBarViewControllerImplementation::Dismiss();
  // A token of 0 stands for no registration. Resetting both tokens below keeps a second Dismiss
  // from removing the clan observer again.
  if (cacheCollection.Clan && clanToken_ != 0) cacheCollection.Clan->RemoveObserverCallback(clanToken_);
  if (PlayerClanView* view = TView()) view->OnTabSelected.Remove(tabToken_);
  clanToken_ = tabToken_ = 0;
}

// The wars tab and unknown ids keep the title already shown: going from search to wars leaves the
// search title in place.
void PlayerClanViewController::ChangeTitle(const std::string& tabId) {
  if (tabId == kInfoTab) ChangeViewTitle("clanInfo");
  else if (tabId == kSearchTab) ChangeViewTitle("clanSearch");
}

void PlayerClanViewController::HandleTabSelection(const std::string& tabId) {
  ChangeTitle(tabId);
  // A tab built earlier is only switched. With InfoTab and SearchTab in the map, choosing
  // SearchTab sets its view active and the info view inactive, and no controller is created or
  // attached.
  if (attachedViews_.contains(tabId)) {
    for (auto& [id, tabView] : attachedViews_)
      if (tabView) tabView->SetActive(id == tabId);
    return;
  }
  PlayerClanView* view = TView();
  Transform* content = view ? view->ViewTransform() : nullptr;
  ViewControllerPtr tab;
  if (tabId == kInfoTab) {
    tab = vcFactory->CreateAttachableClanInfoViewController();
    if (tab) {
      // The set-up comes before the attach at the end because attaching presents the tab, which
      // needs its clan by then. If the factory gives null, no entry is stored and the next
      // selection tries again.
      attachedViews_[tabId] = PlaceTab(*tab, content);
      if (infoTabSetup_.SetupPlayerClan) infoTabSetup_.SetupPlayerClan(*tab);
    }
  } else if (tabId == kSearchTab) {
    tab = vcFactory->CreateAttachableSearchClanViewController();
    if (tab) attachedViews_[tabId] = PlaceTab(*tab, content);
  } else if (tabId == kWarsTab) {
    tab = vcFactory->CreateAttachableClanWarsHistoryViewController();
    if (tab) attachedViews_[tabId] = PlaceTab(*tab, content);
  }
  if (tab) AttachViewController(tab);
}

GameObject* PlayerClanViewController::TabView(const std::string& tabId) const {
  // Uses find because a lookup that inserted an empty entry would make HandleTabSelection take the
  // tab as built and never create it.
  auto it = attachedViews_.find(tabId);
  return it == attachedViews_.end() ? nullptr : it->second.Get();
}

void PlayerClanViewController::OnClanChanged(const IMetagameClanCache& clanCache) {
  if (clanCache.HasClan()) return;
  // Passing presenting_ delays the replacement when the report came from inside Present; at other
  // times it is false and the root can change at once.
  ReplaceRootScreen(*wireframe, TView(), presenting_, HangarScreen(vcFactory));
}

void PlayerClanViewController::HandleBackClick() { ReplaceRootScreen(*wireframe, TView(), false, HangarScreen(vcFactory)); }

// ---- Clan screen ----

ClanViewController::ClanViewController(const ClanView* viewTemplate, ISceneWireframe& wireframe,
                                       ViewControllerFactory& vcFactory, MetagameCacheCollection cacheCollection,
                                       MetagameConfigCollection& configCollection, FlagCollection& flags,
                                       const MetagameClan& clan, LeagueCollection& leagues,
                                       ClanInfoTabSetup infoTabSetup)
    : TopBarViewControllerImplementation(viewTemplate, "clanInfo", wireframe, vcFactory, std::move(cacheCollection),
                                         configCollection, flags, leagues),
      clan_(clan),
      infoTabSetup_(std::move(infoTabSetup)) {}

void ClanViewController::Present() {
  TopBarViewControllerImplementation::Present();
  SetupView();
}

void ClanViewController::Dismiss() { TopBarViewControllerImplementation::Dismiss(); }

void ClanViewController::SetupView() {
  TopBarViewControllerImplementation::SetupView();
  ClanView* view = TView();
  if (!view) return;
  // Both lambdas capture this without a guard, which holds because AttachSingleTab calls them
  // before it returns and stores neither. The tab is given clan_, the screen's own copy, so the
  // caller's clan may be gone by now.
  AttachSingleTab(
      *this, view->ViewTransform(), [this] { return vcFactory->CreateAttachableClanInfoViewController(); },
      [this](IViewController& tab) {
        if (infoTabSetup_.SetupForeignClan) infoTabSetup_.SetupForeignClan(tab, clan_);
      });
}

void ClanViewController::HandleBackClick() {
  // Held to the end of the method, since SelfDismiss can drop the last other reference to this
  // screen while its code is still running.
  auto keep = KeepAlive();
  DismissAttachedControllers();
  SelfDismiss();
}

// ---- Clan search screen ----

SearchClanViewController::SearchClanViewController(const SearchClanView* viewTemplate, ISceneWireframe& wireframe,
                                                   ViewControllerFactory& vcFactory,
                                                   MetagameCacheCollection cacheCollection,
                                                   MetagameConfigCollection& configCollection, FlagCollection& flags,
                                                   LeagueCollection& leagues)
    : TopBarViewControllerImplementation(viewTemplate, "clanSearch", wireframe, vcFactory, std::move(cacheCollection),
                                         configCollection, flags, leagues) {}

void SearchClanViewController::Present() {
  TopBarViewControllerImplementation::Present();
  SetupView();
}

void SearchClanViewController::Dismiss() { TopBarViewControllerImplementation::Dismiss(); }

void SearchClanViewController::SetupView() {
  TopBarViewControllerImplementation::SetupView();
  SearchClanView* view = TView();
  if (!view) return;
  // The empty last argument means no set-up step; AttachSingleTab tests it before calling, and the
  // search tab goes straight from placing to attaching.
  AttachSingleTab(
      *this, view->ViewTransform(), [this] { return vcFactory->CreateAttachableSearchClanViewController(); }, {});
}

void SearchClanViewController::HandleBackClick() {
  auto keep = KeepAlive();
  DismissAttachedControllers();
  SelfDismiss();
}

// ---- Join-or-create screen ----

JoinClanViewController::JoinClanViewController(const JoinClanView* viewTemplate, ISceneWireframe& wireframe,
                                               ViewControllerFactory& vcFactory, MetagameCacheCollection cacheCollection,
                                               MetagameConfigCollection& configCollection, FlagCollection& flags,
                                               LeagueCollection& leagues)
    : TopBarViewControllerImplementation(viewTemplate, "", wireframe, vcFactory, std::move(cacheCollection),
                                         configCollection, flags, leagues) {}

void JoinClanViewController::Present() {
  presenting_ = true;
  TopBarViewControllerImplementation::Present();
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The first report sets the locks on the two buttons through Setup, and later ones refresh them
  // when the player's XP changes.
  if (cacheCollection.Player)
    playerToken_ = cacheCollection.Player->AddCacheObserverCallback(
        EventKey{this, "Setup"}, [weak](const IMetagamePlayerCache& cache) {
          if (auto self = LockClanScreen<JoinClanViewController>(weak)) self->Setup(cache);
        });
  // If the player already has a clan, this registration can lead straight to OnClanChanged while
  // presenting_ is true, and the screen is replaced after it has been presented.
  if (cacheCollection.Clan)
    clanToken_ = cacheCollection.Clan->AddCacheObserverCallback(
        EventKey{this, "OnClanChanged"}, [weak](const IMetagameClanCache& cache) {
          if (auto self = LockClanScreen<JoinClanViewController>(weak)) self->OnClanChanged(cache);
        });
  if (JoinClanView* view = TView()) {
    joinToken_ = view->OnJoinButtonClicked.Add([weak] {
      if (auto self = LockClanScreen<JoinClanViewController>(weak)) self->HandleJoinClicked();
    });
    createToken_ = view->OnCreateButtonClicked.Add([weak] {
      if (auto self = LockClanScreen<JoinClanViewController>(weak)) self->HandleCreateClicked();
    });
  }
  presenting_ = false;
}

void JoinClanViewController::Dismiss() {
  TopBarViewControllerImplementation::Dismiss();
  if (cacheCollection.Player && playerToken_ != 0) cacheCollection.Player->RemoveObserverCallback(playerToken_);
  if (cacheCollection.Clan && clanToken_ != 0) cacheCollection.Clan->RemoveObserverCallback(clanToken_);
  if (JoinClanView* view = TView()) {
    view->OnJoinButtonClicked.Remove(joinToken_);
    view->OnCreateButtonClicked.Remove(createToken_);
  }
  playerToken_ = clanToken_ = joinToken_ = createToken_ = 0;
}

void JoinClanViewController::Setup(const IMetagamePlayerCache& playerCache) {
  JoinClanView* view = TView();
  const ClanData* clans = configCollection->Clans();
  const RankData* ranks = configCollection->Ranks();
  // Without the view or either configuration the buttons keep the state they had; the minimum
  // ranks cannot be read, so nothing is unlocked by default here.
  if (!view || !clans || !ranks) {
    Logger::Error("[JoinClanViewController] The clan rules or the ranks are not configured");
    return;
  }
  // The minimums are positions in the rank list, not XP amounts, so XP is turned into an index
  // before comparing. The minimum itself unlocks: with joinIndex 1 and createIndex 2, a player at
  // index 1 can join but not create. Both ranks are passed in either case.
  const std::int32_t joinIndex = clans->JoinClanConfig().MinRankIndex;
  const std::int32_t createIndex = clans->CreateClanConfig().MinRankIndex;
  const std::int32_t rankIndex = ranks->GetIndexByXP(playerCache.XP());
  view->Setup(rankIndex >= joinIndex, rankIndex >= createIndex, ranks->GetByIndex(joinIndex),
              ranks->GetByIndex(createIndex));
}

void JoinClanViewController::OnClanChanged(const IMetagameClanCache& clanCache) {
  if (!clanCache.HasClan()) return;
  // Copied into a local so that the lambda holds the factory and not this screen, which may be
  // dismissed before a delayed call runs.
  ViewControllerFactory* factory = vcFactory;
  ReplaceRootScreen(*wireframe, TView(), presenting_, [factory] { return factory->CreatePlayerClanViewController(); });
}

void JoinClanViewController::HandleJoinClicked() {
  // Presented as a child, so this screen stays beneath it and keeps observing the clan cache. A
  // null from the factory leaves everything as it is.
  if (auto search = vcFactory->CreateSearchClanViewController()) PresentViewController(search);
}

void JoinClanViewController::HandleCreateClicked() {
  // Nothing waits for the form's result here. When a clan appears in the cache, OnClanChanged
  // moves on to the player clan screen.
  if (auto form = vcFactory->CreateCreateClanViewController()) PresentViewController(form);
}

void JoinClanViewController::HandleBackClick() {
  // A parent means the screen was opened over another one, and dismissing it uncovers that screen.
  // As the root there is nothing beneath, so the hangar has to be built.
  if (parentViewController()) {
    SelfDismiss();
    return;
  }
  ReplaceRootScreen(*wireframe, TView(), false, HangarScreen(vcFactory));
}

}  // namespace cv
