/*
 * Runs the aircraft store from a sorted copy of the catalogue and one index that marks the
 * aircraft in focus. Present wires the view's clicks, the strip and the aircraft cache to handlers
 * and builds the cards; a change of focus or of the cache ends in SetupAircraft, which updates the
 * hangar jet and the detail area. Buying and equipping only send requests, and their result shows
 * once the cache reports it. Callbacks hold the screen weakly, so one that arrives after the
 * screen is gone does nothing, and Dismiss undoes the subscriptions of Present.
 */
#include "menus/aircraft/aircraft_store_view_controller.h"

#include <algorithm>
#include <map>

#include "shell/log/logger.h"
#include "combat/visuals/gameplay_aircraft_visuals.h"
#include "hangar/menu/hangar_jet.h"
#include "hangar/scene/hangar_controller.h"
#include "metagame/data/customisation_collections.h"
#include "metagame/data/jet_store_order_data.h"
#include "platform/render/texture.h"
#include "platform/scene/game_object.h"
#include "platform/core/routine.h"
#include "platform/scene/scene.h"

namespace cv {
namespace {

// The cast is unchecked: pass only weak pointers made by an AircraftStoreViewController. An
// expired one gives null, which the callers test.
std::shared_ptr<AircraftStoreViewController> LockScreen(const std::weak_ptr<ViewController>& weak) {
  return std::static_pointer_cast<AircraftStoreViewController>(weak.lock());
}

// Once the confirmation has gone: the popup of a refused purchase.
Routine PresentPurchaseFailed(std::weak_ptr<ViewController> weak) {
  // Ends by itself when the screen is gone. The pointer is a parameter by value because the
  // routine outlives the call that starts it.
  while (auto screen = LockScreen(weak)) {
    if (!screen->IsPresentingViewController()) {
      if (auto popup =
              screen->Factory().CreatePurchaseResultPopup(LocalizationService::Localize("purchaseFailed")))
        screen->PresentViewController(popup);
      co_return;
    }
    // Dropped before the wait, or the suspended routine would keep a closed screen alive from
    // frame to frame.
    screen.reset();
    co_await NextFrame();
  }
}

}  // namespace

std::vector<Aircraft> AircraftStoreViewController::StoreOrder(const std::vector<Aircraft>& catalogue,
                                                             const std::vector<std::string>& orderList) {
  // emplace keeps the first entry for an id, so a repeated id counts at its first place, and the
  // -1 of the second loop reaches only aircraft the list lacks.
  std::map<std::string, int, std::less<>> order;
  for (std::size_t i = 0; i < orderList.size(); ++i) order.emplace(orderList[i], static_cast<int>(i));
  for (const Aircraft& aircraft : catalogue) order.emplace(aircraft.Id, -1);
  std::vector<Aircraft> ordered = catalogue;
  // Each catalogue id is in the map by now, so at() cannot throw. A tier 2 aircraft third in the
  // list gets 2 + 200 = 202; an unlisted one gets -1 + 200 = 199 and so comes before the listed
  // ones of its tier.
  auto key = [&order](const Aircraft& a) { return order.at(a.Id) + a.Tier * TierOrderOffset; };
  std::stable_sort(ordered.begin(), ordered.end(), [&](const Aircraft& a, const Aircraft& b) { return key(a) < key(b); });
  return ordered;
}

AircraftStoreViewController::AircraftStoreViewController(
    const AircraftStoreView* viewTemplate, ISceneWireframe& wireframe, ViewControllerFactory& factory,
    MetagameConfigCollection& configs, MetagameCacheCollection caches, FlagCollection& flags,
    LeagueCollection& leagues, const DecalCollection* decals, const PaintJobCollection* paintJobs,
    AircraftPrefabsCollection* models, MetagameRequestorCollection requestors, HangarController* hangar)
    : TopBarViewControllerImplementation(viewTemplate, ScreenTitleKey, wireframe, factory, std::move(caches), configs,
                                         flags, leagues),
      decalCollection(decals),
      paintJobCollection(paintJobs),
      aircraftModels(models),
      requestorCollection(std::move(requestors)),
      hangarController(hangar) {
  maxAttributes = configs.aircraftData.GetAttributesMaxValues();
  // Without order data each aircraft counts -1, which leaves tier order with catalogue order
  // inside a tier.
  const JetStoreOrderData* orderData = configs.jetStoreOrderData.Get();
  orderedAircrafts = StoreOrder(configs.aircraftData.Aircrafts(),
                                orderData ? orderData->JetStoreOrder() : std::vector<std::string>{});
  // Read through cacheCollection, as caches has already been moved into the base class.
  const MetagameAircraft* selected = cacheCollection.Aircrafts ? cacheCollection.Aircrafts->SelectedAircraft() : nullptr;
  auto it = std::find_if(orderedAircrafts.begin(), orderedAircrafts.end(),
                         [&](const Aircraft& a) { return selected && a.Id == selected->AircraftId; });
  if (it == orderedAircrafts.end()) {
    // The equipped aircraft is expected in the catalogue; without it the first card takes the focus.
    if (!orderedAircrafts.empty())
      Logger::Error("[AircraftStoreViewController] The equipped aircraft {0} is not in the catalogue",
                    selected ? selected->AircraftId : std::string());
    currentAircraftIndex = 0;
  } else {
    currentAircraftIndex = static_cast<int>(it - orderedAircrafts.begin());
  }
}

// Null for an empty catalogue, where the index is still 0, so callers have to test the result.
const Aircraft* AircraftStoreViewController::Current() const {
  if (currentAircraftIndex < 0 || currentAircraftIndex >= static_cast<int>(orderedAircrafts.size())) return nullptr;
  return &orderedAircrafts[static_cast<std::size_t>(currentAircraftIndex)];
}

// A player without a cache or a rank has tier 1 open.
int AircraftStoreViewController::UnlockedTier() const {
  const Rank* rank = cacheCollection.Player ? cacheCollection.Player->Rank() : nullptr;
  return rank ? configCollection->rankData.GetTierUnlockedByRank(*rank) : 1;
}

bool AircraftStoreViewController::IsOwned(const std::string& id) const {
  return cacheCollection.Aircrafts && cacheCollection.Aircrafts->IsOwned(id);
}

// True for an aircraft above the player's own tier that the balance covers. With tier 1 and 1000
// hard, a tier 2 aircraft at 500 qualifies; one at 5000 or one of tier 1 does not. Whether the
// rank opens the tier is left to the callers.
bool AircraftStoreViewController::ShouldNotifyItem(const Aircraft& aircraft) const {
  const IMetagamePlayerCache* player = cacheCollection.Player.get();
  return player && player->Tier() < aircraft.Tier && player->CanPurchase(aircraft.PurchaseInfo.Charged());
}

void AircraftStoreViewController::Present() {
  TopBarViewControllerImplementation::Present();
  // The base class has to present first, as the subscriptions below need its view.
  AircraftStoreView* view = TView();
  if (!view) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Each token is stored with its event, so Dismiss can remove them in one loop.
  auto on = [&](Event<>& event, void (AircraftStoreViewController::*handler)()) {
    viewTokens_.emplace_back(&event, event.Add([weak, handler] {
                               if (auto self = LockScreen(weak)) ((*self).*handler)();
                             }));
  };
  on(view->EquipClicked, &AircraftStoreViewController::HandleEquipAircraftClick);
  on(view->PurchaseClicked, &AircraftStoreViewController::HandlePurchaseAircraftClick);
  if (ScrollViewSelection* strip = view->AircraftsListView()) {
    selectedToken_ = strip->ItemSelected.Add([weak](int index) {
      if (auto self = LockScreen(weak)) self->HandleItemSelected(index);
    });
  }
  // The detail area was filled by SetupView; the observer keeps it current.
  if (cacheCollection.Aircrafts) {
    // Dismiss finds this callback by the same pair of this and name, so both places must spell it
    // alike.
    cacheCollection.Aircrafts->AddCacheObserverCallback(
        EventKey{this, "OnAircraftsCacheUpdated"},
        [weak](const IMetagameAircraftsCache& cache) {
          if (auto self = LockScreen(weak)) self->OnAircraftsCacheUpdated(cache);
        },
        true);
  }
  BuildCards();
  if (hangarController && hangarController->CameraFocusManager)
    hangarController->CameraFocusManager->ChangeFocusToAircrafts();
}

void AircraftStoreViewController::Dismiss() {
  TopBarViewControllerImplementation::Dismiss();
  // The stored pointers lead into the view, which therefore still has to exist here.
  for (auto& [event, token] : viewTokens_) event->Remove(token);
  viewTokens_.clear();
  if (AircraftStoreView* view = TView())
    if (ScrollViewSelection* strip = view->AircraftsListView()) strip->ItemSelected.Remove(selectedToken_);
  selectedToken_ = 0;
  if (cacheCollection.Aircrafts)
    cacheCollection.Aircrafts->RemoveObserverCallback(EventKey{this, "OnAircraftsCacheUpdated"});
}

// Runs before the cards exist, which is fine because SetupAircraft does not touch them.
void AircraftStoreViewController::SetupView() {
  TopBarViewControllerImplementation::SetupView();
  SetupAircraft();
}

void AircraftStoreViewController::BuildCards() {
  AircraftStoreView* view = TView();
  // Cards are built once: a second Present of the same screen finds the list filled and keeps
  // them.
  if (!view || !aircraftItemsCompList.empty()) return;
  const int unlockedTier = UnlockedTier();
  std::vector<RectTransform*> rects;
  for (std::size_t i = 0; i < orderedAircrafts.size(); ++i) {
    const Aircraft& aircraft = orderedAircrafts[i];
    AircraftItem* card = view->AddCard();
    if (!card) return;
    card->gameObject()->SetName(aircraft.Id);
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Clearing the key before adding keeps a card to one click handler of this screen.
    card->ItemSelected.Remove(EventKey{this, "HandleItemClicked"});
    card->ItemSelected.Add(EventKey{this, "HandleItemClicked"}, [weak](const std::string& id) {
      if (auto self = LockScreen(weak)) self->HandleItemClicked(id);
    });
    const bool owned = IsOwned(aircraft.Id);
    SpritePtr picture =
        aircraftModels ? aircraftModels->GetAircraftTypeById(aircraft.PrefabIdentifier).renderImage : nullptr;
    // With tier 2 unlocked, an unowned tier 3 aircraft is locked; an owned one is open at any
    // tier.
    const bool locked = !owned && unlockedTier < aircraft.Tier;
    const bool badge = !owned && !locked && ShouldNotifyItem(aircraft);
    card->Setup(aircraft.Id, aircraft.Name, Aircraft::Power, aircraft.Tier, picture, locked,
                static_cast<int>(i) == currentAircraftIndex, owned, badge);
    // Card i belongs to aircraft i; RefreshAircraftCardsState and the indices reported by the
    // strip rely on it.
    aircraftItemsCompList.emplace_back(card);
    rects.push_back(card->Rect());
  }
  // Comes after the loop because the strip needs all rectangles, in store order, to open on the
  // aircraft in focus.
  if (ScrollViewSelection* strip = view->AircraftsListView()) strip->SetUp(rects, currentAircraftIndex);
}

// Restates the flags on the existing cards instead of building new ones, so pointers to the cards
// stay good.
void AircraftStoreViewController::RefreshAircraftCardsState() {
  const int unlockedTier = UnlockedTier();
  for (std::size_t i = 0; i < aircraftItemsCompList.size() && i < orderedAircrafts.size(); ++i) {
    AircraftItem* card = aircraftItemsCompList[i].Get();
    if (!card) continue;
    const Aircraft& aircraft = orderedAircrafts[i];
    const bool owned = IsOwned(aircraft.Id);
    const bool open = owned || unlockedTier >= aircraft.Tier;
    card->SetupWithFlags(!open, static_cast<int>(i) == currentAircraftIndex, owned, open && ShouldNotifyItem(aircraft));
  }
}

void AircraftStoreViewController::SetupAircraft() {
  AircraftStoreView* view = TView();
  const Aircraft* aircraft = Current();
  if (!view || !aircraft) return;
  const bool owned = IsOwned(aircraft->Id);
  const bool equipped = cacheCollection.Aircrafts && cacheCollection.Aircrafts->IsSelected(aircraft->Id);
  const Rank* unlockedByRank = configCollection->rankData.GetRankThatUnlocksTier(aircraft->Tier);
  // Judged by tier alone, unlike on the cards: the view receives the ownership beside it and lets
  // that outweigh the lock.
  const bool locked = UnlockedTier() < aircraft->Tier;
  const AircraftAttributes aircraftMax = configCollection->aircraftData.GetAttributesMaxValuesForAircraft(aircraft->Id);
  ShowInHangar(*aircraft);
  view->SetupWithAircraft(*aircraft, unlockedByRank, aircraftMax, maxAttributes, owned, equipped, locked);
}

// Reuses a jet found in the scene and otherwise creates one on the hangar's pivot, which later
// calls then find. With neither a jet nor a pivot it returns null, and ShowInHangar leaves the
// hangar as it is.
HangarJet* AircraftStoreViewController::Jet() {
  if (HangarJet* jet = FindObjectOfType<HangarJet>(true)) return jet;
  if (!hangarController || !hangarController->aircraftPivot) return nullptr;
  auto* jet = hangarController->aircraftPivot->gameObject()->AddComponent<HangarJet>();
  jet->jetObjectPivot = hangarController->aircraftPivot.Get();
  jet->aircraftModels = aircraftModels;
  return jet;
}

// Decals and paint are optional: without their cache or collection the list stays empty and the
// texture null, and the model is still changed.
void AircraftStoreViewController::ShowInHangar(const Aircraft& aircraft) {
  std::vector<const Decal*> decals;
  if (cacheCollection.Decals && decalCollection)
    decals = decalCollection->BuildListByIds(cacheCollection.Decals->GetSelectedAndActiveDecals(aircraft.Id));
  std::shared_ptr<Texture> texture;
  if (cacheCollection.PaintJobs && paintJobCollection)
    if (const MetagamePaintJob* paintJob = cacheCollection.PaintJobs->GetSelectedPaintJobForAircraft(aircraft.Id))
      if (SpritePtr sprite = paintJobCollection->GetPaintJobSpriteById(paintJob->Id)) texture = sprite->texture();
  if (HangarJet* jet = Jet()) jet->ChangeJet(aircraft.PrefabIdentifier, decals, texture);
}

// The index moves before both refreshes because they read it. An index outside the list is
// ignored, which also covers an empty store.
void AircraftStoreViewController::HandleItemSelected(int index) {
  if (index < 0 || index >= static_cast<int>(orderedAircrafts.size())) return;
  currentAircraftIndex = index;
  RefreshAircraftCardsState();
  SetupAircraft();
}

// Moves the index and sends the strip there; the cards and the detail area follow when the strip
// raises ItemSelected and HandleItemSelected runs. An unknown id changes nothing.
void AircraftStoreViewController::HandleItemClicked(const std::string& itemId) {
  auto it = std::find_if(orderedAircrafts.begin(), orderedAircrafts.end(),
                         [&](const Aircraft& a) { return a.Id == itemId; });
  if (it == orderedAircrafts.end()) return;
  currentAircraftIndex = static_cast<int>(it - orderedAircrafts.begin());
  if (AircraftStoreView* view = TView())
    if (ScrollViewSelection* strip = view->AircraftsListView()) strip->SelectedOnClick(currentAircraftIndex);
}

void AircraftStoreViewController::HandlePurchaseAircraftClick() {
  const Aircraft* aircraft = Current();
  const IMetagamePlayerCache* player = cacheCollection.Player.get();
  // Ownership is tested before the balance, so an owned aircraft opens no popup even when its
  // price is out of reach.
  if (!aircraft || !player || IsOwned(aircraft->Id)) return;
  // Shown, checked, confirmed and charged: the amount the requestor charges.
  const PurchaseInfo charged = aircraft->PurchaseInfo.Charged();
  if (!player->CanPurchase(charged)) {
    HandleNotEnoughCurrency(charged);
    return;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The aircraft confirmed is the one bought, wherever the strip has moved since.
  HandleConfirmPurchase(aircraft->Name, charged, [weak, id = aircraft->Id] {
    auto self = LockScreen(weak);
    // Tested at this point because the confirmation may be answered long after the click, when the
    // screen can be gone.
    if (!self || !self->requestorCollection.Purchase) return;
    self->requestorCollection.Purchase->PurchaseAircraft(
        id, {}, [weak](const std::string&, const MetagameMetadata&) {
          // The routine runs on the view, so a refusal that arrives without one shows no popup.
          if (auto screen = LockScreen(weak))
            if (AircraftStoreView* view = screen->TView()) view->StartRoutine(PresentPurchaseFailed(weak));
        });
  });
}

void AircraftStoreViewController::HandleEquipAircraftClick() {
  const Aircraft* aircraft = Current();
  // The buttons stay as they are until the cache names the new aircraft and
  // OnAircraftsCacheUpdated runs.
  if (aircraft && requestorCollection.Aircraft) requestorCollection.Aircraft->SelectAircraft(aircraft->Id, {}, {});
}

// The argument goes unused because SetupAircraft reads the same state through cacheCollection.
void AircraftStoreViewController::OnAircraftsCacheUpdated(const IMetagameAircraftsCache&) { SetupAircraft(); }

}  // namespace cv
