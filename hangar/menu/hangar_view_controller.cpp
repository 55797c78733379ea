/*
 * Connects the metagame caches to the main menu's widgets and its buttons to the other root
 * screens. Callbacks go on in SubscribeCallbacks, Present then does the first fill, and
 * UnsubscribeCallbacks takes off what SubscribeCallbacks added. The refresh methods read the
 * caches anew each time and keep no copies, so Present and a later cache notification can share
 * them. Each looks up its widget through TView() and returns quietly when the view or widget is
 * absent. A click goes from its handler to a newly created screen, then through PresentRoot to the
 * wireframe.
 */
#include "hangar/menu/hangar_view_controller.h"

#include <algorithm>

#include "shell/core/thread_dispatcher.h"
#include "shell/log/logger.h"
#include "app/ui/popups/rating_popup.h"
#include "hangar/scene/hangar_controller.h"
#include "metagame/cache/player_leaderboard.h"
#include "metagame/data/customisation_collections.h"
#include "platform/render/sprite.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace cv {
namespace {

// The stable sort keeps aircraft of equal tier in catalogue order, so positions in the result are
// predictable. With falcon 3, sparrow 1, hawk 2 and wren 1 the result is sparrow, wren, hawk,
// falcon.
std::vector<Aircraft> OrderByTier(const std::vector<Aircraft>& catalogue) {
  std::vector<Aircraft> ordered = catalogue;
  std::stable_sort(ordered.begin(), ordered.end(), [](const Aircraft& a, const Aircraft& b) { return a.Tier < b.Tier; });
  return ordered;
}

// A template because the caches have different types. The key must have the same owner and name as
// the one used when the observer was added; a null cache is skipped.
template <typename Cache>
void Remove(const std::shared_ptr<Cache>& cache, const void* owner, const char* name) {
  if (cache) cache->RemoveObserverCallback(EventKey{owner, name});
}

}  // namespace

// The ordered aircraft are a copy taken here, so aircraft added to the configuration later do not
// appear in this hub. The caches are moved into the base class and are read afterwards as
// cacheCollection, not through the parameter.
HangarViewController::HangarViewController(const HangarView* viewTemplate, std::shared_ptr<IMetagameClient> client,
                                           std::shared_ptr<IChatClient> chatClient, IAppDelegate* appDelegate,
                                           ISceneWireframe& wireframe, ViewControllerFactory& factory,
                                           MetagameCacheCollection caches, MetagameConfigCollection& configs,
                                           MetagameRequestorCollection requestors, LeagueCollection& leagues,
                                           LootboxCollection* lootboxes, FlagCollection& flags, DecalCollection* decals,
                                           PaintJobCollection* paintJobs, ClanBadgeCollection* badges,
                                           HangarController* hangarController)
    : TopBarViewControllerImplementation(viewTemplate, "mainMenu", wireframe, factory, std::move(caches), configs,
                                         flags, leagues),
      client(std::move(client)),
      chatClient(std::move(chatClient)),
      appDelegate(appDelegate),
      hangarController(hangarController),
      requestorCollection(std::move(requestors)),
      lootboxCollection(lootboxes),
      decalCollection(decals),
      paintJobCollection(paintJobs),
      clanBadgeCollection(badges),
      orderedAircrafts(OrderByTier(configs.aircraftData.Aircrafts())) {}

// The base class runs first, so even the early return below leaves the top bar set up. The rest
// fills the widgets and the scene from whatever the caches already hold.
void HangarViewController::Present() {
  TopBarViewControllerImplementation::Present();
  // A missing client counts as a disconnected one. After asking for the restart nothing else may
  // run: no popup, no leaderboard requests and no chat connection.
  if (!client || client->IsDisconnected()) {
    if (appDelegate) appDelegate->RestartGame();
    return;
  }
  // The rating popup is presented over the hub and does not replace it as the root. It is skipped
  // while the hub is already presenting something, so two popups do not compete.
  if (cacheCollection.Player && !IsPresentingViewController() &&
      RatingViewController::CanShowRatingPopup(*cacheCollection.Player, configCollection->ratingData))
    if (auto rating = vcFactory->CreateRatingViewController()) PresentViewController(rating);

  if (cacheCollection.Leaderboards && requestorCollection.Leaderboard) {
    // Only boards absent from the cache are requested, so returning to the menu does not fetch
    // them again. The answers reach the podium through the OnLeaderboardsChanged observer.
    for (LeaderboardType type : {LeaderboardType::Global, LeaderboardType::Regional, LeaderboardType::League})
      if (!cacheCollection.Leaderboards->GetLeaderboard(type)) requestorCollection.Leaderboard->RequestLeaderboard(type);
  }
  // Boards cached earlier are shown at once, without waiting for a notification.
  if (cacheCollection.Leaderboards) OnLeaderboardsChanged(*cacheCollection.Leaderboards);
  RefreshLootboxButton();
  ShowSelectedAircraft();

  // The delayed action holds only a weak pointer to the chat client. It neither keeps the client
  // alive nor touches the hub, so it still works if the hub has been replaced in the meantime; a
  // null or expired client is skipped.
  std::weak_ptr<IChatClient> chat = chatClient;
  MainThreadDispatcher::DispatchAfter(kChatConnectDelaySeconds, [chat] {
    if (auto c = chat.lock()) c->Connect();
  });
  if (hangarController) {
    if (hangarController->CameraFocusManager) hangarController->CameraFocusManager->ChangeFocusToHangar();
    if (hangarController->LootboxInventory) hangarController->LootboxInventory->SetupOverview();
  }
  // Needed for the first setup, since OnClanWarsChanged only acts on later cache changes.
  SetupClanWarsWidget();
}

// Finds the selected aircraft in the ordered list, gathers its decals and paint, and hands them to
// the jet. Only Present calls this, so a selection changed while the hub is shown appears the next
// time it is presented.
void HangarViewController::ShowSelectedAircraft() {
  // This must come before the fallback below, which dereferences the first element.
  if (orderedAircrafts.empty()) {
    Logger::Error("[HangarViewController] The aircraft catalogue is empty");
    return;
  }
  const MetagameAircraft* selected = cacheCollection.Aircrafts ? cacheCollection.Aircrafts->SelectedAircraft() : nullptr;
  // Without a cache or a selection the id is empty and takes the same lookup and fallback as an
  // unknown id.
  const std::string selectedId = selected ? selected->AircraftId : std::string();
  auto it = std::find_if(orderedAircrafts.begin(), orderedAircrafts.end(),
                         [&](const Aircraft& a) { return a.Id == selectedId; });
  if (it == orderedAircrafts.end()) {
    Logger::Error("[HangarViewController] The selected aircraft {0} is not in the catalogue", selectedId);
    // The first entry has the lowest tier. The error is logged, but the menu still shows an
    // aircraft.
    it = orderedAircrafts.begin();
  }
  // A position in orderedAircrafts, not in the catalogue: falcon, first in a catalogue of falcon
  // 3, sparrow 1, hawk 2 and wren 1, has index 3 here.
  currentAircraftIndex = static_cast<int>(it - orderedAircrafts.begin());
  const Aircraft& aircraft = *it;

  // The pointers refer to entries of decalCollection. An id the collection does not know is left
  // out, so the decals after it move up one place.
  std::vector<const Decal*> decals;
  if (cacheCollection.Decals && decalCollection)
    for (const std::string& id : cacheCollection.Decals->GetSelectedAndActiveDecals(aircraft.Id))
      if (const Decal* decal = decalCollection->GetById(id)) decals.push_back(decal);
  // Stays null when no paint job is selected or its sprite is not found.
  std::shared_ptr<Texture> paintJob;
  if (cacheCollection.PaintJobs && paintJobCollection)
    if (const MetagamePaintJob* owned = cacheCollection.PaintJobs->GetSelectedPaintJobForAircraft(aircraft.Id))
      if (SpritePtr sprite = paintJobCollection->GetPaintJobSpriteById(owned->Id)) paintJob = sprite->texture();
  // Without a jet the aircraft is not shown, but currentAircraftIndex has already been updated.
  if (HangarJet* jet = Jet()) jet->ChangeJet(aircraft.PrefabIdentifier, decals, paintJob);
}

// Returns null when the scene has neither a jet nor a pivot to put one on, so callers must check
// the result.
HangarJet* HangarViewController::Jet() {
  if (HangarJet* jet = FindObjectOfType<HangarJet>(true)) return jet;
  // A hangar scene without its own jet component shows the aircraft at the orbit pivot.
  if (!hangarController || !hangarController->aircraftPivot) return nullptr;
  // The new jet needs its pivot and model catalogue before ChangeJet is called on it. Later calls
  // find this component by the search above and do not add another.
  auto* jet = hangarController->aircraftPivot->gameObject()->AddComponent<HangarJet>();
  jet->jetObjectPivot = hangarController->aircraftPivot.Get();
  jet->aircraftModels = vcFactory->catalogues().aircraft;
  return jet;
}

// Every callback captures a weak pointer and does nothing once the hub is gone. Each registration
// here needs its counterpart in UnsubscribeCallbacks.
void HangarViewController::SubscribeCallbacks() {
  TopBarViewControllerImplementation::SubscribeCallbacks();
  HangarView* view = TView();
  if (!view) return;
  // Requires the hub to be owned by a shared_ptr; otherwise the weak pointer is empty and no
  // callback would reach a handler.
  std::weak_ptr<ViewController> weak = weak_from_this();
  // weak_from_this yields the base type. The static cast is valid because the pointer was taken
  // from this very object.
  auto lock = [](const std::weak_ptr<ViewController>& w) {
    return std::static_pointer_cast<HangarViewController>(w.lock());
  };
  // Records the event with its token so that UnsubscribeCallbacks can remove the handler. The
  // event's address is stored, so the event must still exist at that point.
  auto on = [&](Event<>& event, void (HangarViewController::*handler)()) {
    viewTokens_.emplace_back(&event, event.Add([weak, lock, handler] {
                               if (auto self = lock(weak)) ((*self).*handler)();
                             }));
  };
  on(view->OnBattleButtonClicked, &HangarViewController::HandleBattle);
  on(view->OnStoreButtonClicked, &HangarViewController::HandleStore);
  on(view->OnAircraftButtonClicked, &HangarViewController::HandleAircraft);
  on(view->OnUpgradeButtonClicked, &HangarViewController::HandleUpgrade);
  if (view->lootboxButton) on(view->lootboxButton->OnClickAction, &HangarViewController::HandleLootbox);
  if (view->clanButton) on(view->clanButton->OnClickAction, &HangarViewController::HandleClan);
  if (view->questsWidgetView) on(view->questsWidgetView->OnWidgetClicked, &HangarViewController::HandleQuests);
  // This event belongs to the lootbox object in the hangar scene, not to the view, and opens the
  // same screen as the menu button.
  if (hangarController && hangarController->LootboxInventory)
    on(hangarController->LootboxInventory->Clicked(), &HangarViewController::HandleLootbox);
  on(view->OnDecalsButtonClicked, &HangarViewController::HandleDecals);
  if (view->clanWarsWidget) on(view->clanWarsWidget->OnClick, &HangarViewController::HandleClanWars);

  if (cacheCollection.Leaderboards)
    cacheCollection.Leaderboards->AddCacheObserverCallback(
        EventKey{this, "OnLeaderboardsChanged"}, [weak, lock](const IMetagameLeaderboardsCache& c) {
          if (auto self = lock(weak)) self->OnLeaderboardsChanged(c);
        });
  // The lootbox button depends on two caches, so both notify the same method, which ignores the
  // cache passed and reads both. The shared key name does not clash because each cache is given
  // its own observer.
  if (cacheCollection.PendingDeliveries)
    cacheCollection.PendingDeliveries->AddCacheObserverCallback(
        EventKey{this, "RefreshLootboxButton"}, [weak, lock](const IMetagamePendingDeliveriesCache&) {
          if (auto self = lock(weak)) self->RefreshLootboxButton();
        });
  if (cacheCollection.Lootbox)
    cacheCollection.Lootbox->AddCacheObserverCallback(EventKey{this, "RefreshLootboxButton"},
                                                      [weak, lock](const IMetagameLootboxCache&) {
                                                        if (auto self = lock(weak)) self->RefreshLootboxButton();
                                                      });
  if (cacheCollection.Quests)
    cacheCollection.Quests->AddCacheObserverCallback(EventKey{this, "OnQuestsChanged"},
                                                     [weak, lock](const IMetagameQuestsCache& c) {
                                                       if (auto self = lock(weak)) self->OnQuestsChanged(c);
                                                     });
  if (cacheCollection.ClanWars)
    cacheCollection.ClanWars->AddCacheObserverCallback(EventKey{this, "OnClanWarsChanged"},
                                                       [weak, lock](const IMetagameClanWarsCache& c) {
                                                         if (auto self = lock(weak)) self->OnClanWarsChanged(c);
                                                       });
}

void HangarViewController::UnsubscribeCallbacks() {
  TopBarViewControllerImplementation::UnsubscribeCallbacks();
  // Clearing the list after the removal keeps a second call from removing the same tokens again.
  for (auto& [event, token] : viewTokens_) event->Remove(token);
  viewTokens_.clear();
  // These names must match the keys in SubscribeCallbacks letter for letter, or the observer stays
  // registered.
  Remove(cacheCollection.Leaderboards, this, "OnLeaderboardsChanged");
  Remove(cacheCollection.PendingDeliveries, this, "RefreshLootboxButton");
  Remove(cacheCollection.Lootbox, this, "RefreshLootboxButton");
  Remove(cacheCollection.Quests, this, "OnQuestsChanged");
  Remove(cacheCollection.ClanWars, this, "OnClanWarsChanged");
}

// Any change refreshes all three podiums, since the notification does not say which board changed.
void HangarViewController::OnLeaderboardsChanged(const IMetagameLeaderboardsCache& cache) {
  LeaderboardPodium* podium = TView() ? TView()->LeaderboardPodiumView() : nullptr;
  if (!podium) return;
  using Setup = void (LeaderboardPodium::*)(const PlayerEntry*, const PlayerEntry*, const PlayerEntry*);
  // Pairs each board with the podium method that shows it, so one loop serves all three.
  const std::pair<LeaderboardType, Setup> boards[] = {{LeaderboardType::Global, &LeaderboardPodium::SetupGlobalPodium},
                                                      {LeaderboardType::Regional, &LeaderboardPodium::SetupRegionalPodium},
                                                      {LeaderboardType::League, &LeaderboardPodium::SetupLeaguesPodium}};
  for (const auto& [type, setup] : boards) {
    const PlayerLeaderboard* board = cache.GetLeaderboard(type);
    // A board that has not arrived leaves its podium as it was.
    if (!board) continue;
    // Missing places become null: with two leaders, place(2) is null and the podium gets no third
    // player. The pointers lead into the cached board.
    auto place = [&](std::size_t i) { return i < board->Leaders.size() ? &board->Leaders[i] : nullptr; };
    (podium->*setup)(place(0), place(1), place(2));
  }
}

// The first box in cache order that has a delivery decides the button. With box-1 and box-2, a
// delivery for box-2 alone shows box-2; once box-1 has one too, box-1 is shown.
void HangarViewController::RefreshLootboxButton() {
  LootboxInventoryButton* button = TView() ? TView()->LootboxButton() : nullptr;
  if (!button) return;
  if (cacheCollection.Lootbox && cacheCollection.PendingDeliveries) {
    const auto& deliveries = cacheCollection.PendingDeliveries->PendingDeliveries();
    for (const MetagameLootbox& box : cacheCollection.Lootbox->lootboxes()) {
      auto it = deliveries.find(box.Id);
      if (it == deliveries.end()) continue;
      if (it->second.IsClaimable)
        button->SetupOpen();
      else
        button->SetupUnlocking(it->second.ReadyAt);
      // Later boxes are not considered, even if one is claimable while this one is still
      // unlocking.
      return;
    }
  }
  // Reached when either cache is missing, there are no boxes, or no box has a delivery.
  button->SetupIdle();
}

void HangarViewController::OnQuestsChanged(const IMetagameQuestsCache& cache) {
  QuestsWidget* widget = TView() ? TView()->QuestsWidgetView() : nullptr;
  if (!widget) return;
  widget->Setup(cache.CanOpenQuestChest(), cache.CanOpenQuestChest(), cache.RefreshesAt());
  widget->SetQuests(cache.quests(), configCollection ? configCollection->questData.Get() : nullptr);
}

// The argument is unused because a hidden widget is set up again from the collection's own caches.
void HangarViewController::OnClanWarsChanged(const IMetagameClanWarsCache&) {
  ClanWarsWidget* widget = TView() ? TView()->ClanWarsWidget() : nullptr;
  // While shown the widget follows the caches itself.
  if (!widget || widget->gameObject()->activeInHierarchy()) return;
  SetupClanWarsWidget();
}

// The widget is given the caches themselves, not values read from them, which lets it follow them
// while it is shown.
void HangarViewController::SetupClanWarsWidget() {
  if (ClanWarsWidget* widget = TView() ? TView()->ClanWarsWidget() : nullptr)
    widget->Setup(cacheCollection.ClanWars, cacheCollection.Clan, clanBadgeCollection, &configCollection->clanWarsData);
}

// Only the game object is switched off. OnLeaderboardsChanged goes on filling the hidden podium,
// so ShowLeaderboardPodium needs no refresh.
void HangarViewController::HideLeaderboardPodium() {
  if (LeaderboardPodium* podium = TView() ? TView()->LeaderboardPodiumView() : nullptr)
    podium->gameObject()->SetActive(false);
}

void HangarViewController::ShowLeaderboardPodium() {
  if (LeaderboardPodium* podium = TView() ? TView()->LeaderboardPodiumView() : nullptr)
    podium->gameObject()->SetActive(true);
}

// A null screen, or one that is not a ViewController, is dropped silently and the hub stays.
// Otherwise the wireframe makes the screen the new root in place of the hub.
void HangarViewController::PresentRoot(ViewControllerPtr screen) {
  if (auto root = std::dynamic_pointer_cast<ViewController>(screen)) wireframe->PresentViewController(root);
}

// These handlers create a new controller on every click and keep no reference to it.
void HangarViewController::HandleBattle() { PresentRoot(vcFactory->CreateBattleViewController()); }
void HangarViewController::HandleStore() { PresentRoot(vcFactory->CreateStoreViewController()); }
void HangarViewController::HandleAircraft() { PresentRoot(vcFactory->CreateAircraftStoreViewController()); }
void HangarViewController::HandleUpgrade() { PresentRoot(vcFactory->CreateUpgradeStoreViewController()); }
void HangarViewController::HandleLootbox() { PresentRoot(vcFactory->CreateLootboxInventoryViewController()); }
void HangarViewController::HandleDecals() { PresentRoot(vcFactory->CreateCustomizationViewController()); }

// The player clan screen with a clan, the join screen without one. A client
// that registers no clan screens (a test host, a cut-down build) opens
// nothing and says so.
void HangarViewController::HandleClan() {
  // A missing clan cache counts as having no clan, which leads to the join screen.
  const bool hasClan = cacheCollection.Clan && cacheCollection.Clan->HasClan();
  // The maker is read at each click, so one registered while the hub is shown takes effect at
  // once.
  const auto& maker = hasClan ? vcFactory->Makers().PlayerClan : vcFactory->Makers().JoinClan;
  if (!maker) {
    Logger::Error("[HangarViewController] No {0} screen yet", hasClan ? "player clan" : "join clan");
    return;
  }
  PresentRoot(hasClan ? vcFactory->CreatePlayerClanViewController() : vcFactory->CreateJoinClanViewController());
}

void HangarViewController::HandleQuests() { PresentRoot(vcFactory->CreateQuestsViewController()); }

void HangarViewController::HandleClanWars() { PresentRoot(vcFactory->CreateClanWarsViewController()); }

}  // namespace cv
