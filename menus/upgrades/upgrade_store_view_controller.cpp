/*
 * Keeps local copies of the equipped aircraft, its part levels and its pending delivery, and
 * pushes them into the view for the part at currentIndex. Present loads these copies, builds the
 * cards from them, then subscribes to the view and to the deliveries cache; Dismiss undoes the
 * subscriptions. A change in that cache reloads the copies and redraws the cards. Button taps
 * arrive with an upgrade id and lead to a purchase, skip or claim request. The callbacks hold the
 * screen weakly, so a late answer cannot reach a destroyed one.
 */
#include "menus/upgrades/upgrade_store_view_controller.h"

#include <algorithm>

#include "shell/log/logger.h"
#include "shell/text/format_utils.h"
#include "app/time/app_date_time.h"
#include "app/ui/popups/generic_popup.h"
#include "combat/data/aircraft_upgrade_info.h"
#include "hangar/scene/hangar_controller.h"
#include "metagame/data/economy_data.h"
#include "platform/core/routine.h"
#include "platform/scene/game_object.h"

namespace cv {
namespace {

// Empty once the screen has been destroyed, so callers test the result. The cast is unchecked: the
// pointer must come from an UpgradeStoreViewController.
std::shared_ptr<UpgradeStoreViewController> LockScreen(const std::weak_ptr<ViewController>& weak) {
  return std::static_pointer_cast<UpgradeStoreViewController>(weak.lock());
}

// Matches by spelling: "wings" becomes "Wings" and is compared with the text of each enum value. A
// part that matches none gives no value.
std::optional<UpgradePartName> PartName(const std::string& part) {
  const std::string name = FormatUtils::FirstCharToUpper(part);
  for (UpgradePartName p : {UpgradePartName::Cockpit, UpgradePartName::Fuselage, UpgradePartName::Wings,
                            UpgradePartName::Turbo, UpgradePartName::Weapons})
    if (ToString(p) == name) return p;
  return std::nullopt;
}

std::string Upper(const char* key) { return LocalizationService::Localize(key, LocalizationPreprocess::AllUpperCase); }

// The error popup once no other popup is shown (the confirmation fades out
// first); when it has gone, a new hub.
Routine PresentFailureThenHub(std::weak_ptr<ViewController> weak) {
  bool shown = false;
  while (auto screen = LockScreen(weak)) {
    // One test serves two waits: until shown is set it waits for the confirmation to go, and after
    // that for the error popup to be closed.
    if (!screen->IsPresentingViewController()) {
      if (shown) {
        screen->ReturnToHub();
        co_return;
      }
      auto popup = screen->Factory().CreateGenericPopupViewController();
      popup->SetupSingleButton({Upper("upgradeFailed"), LocalizationService::Localize("unexpectedErrorMessage")},
                               {GenericPopupButtonColor::Yellow, Upper("ok"), {}}, [] {});
      screen->PresentViewController(popup);
      shown = true;
    }
    // Dropped before the suspension: held across it, this strong reference would keep the screen
    // alive for as long as the routine waits.
    screen.reset();
    co_await NextFrame();
  }
}

}  // namespace

UpgradeStoreViewController::UpgradeStoreViewController(const UpgradeStoreView* viewTemplate,
                                                       ViewControllerFactory& factory,
                                                       MetagameConfigCollection& configs,
                                                       MetagameCacheCollection caches, FlagCollection& flags,
                                                       LeagueCollection& leagues, HangarController* hangar,
                                                       MetagameRequestorCollection requestors,
                                                       ISceneWireframe& wireframe)
    : TopBarViewControllerImplementation(viewTemplate, ScreenTitleKey, wireframe, factory, std::move(caches), configs,
                                         flags, leagues),
      hangarController(hangar),
      requestorCollection(std::move(requestors)) {
  maxAttributes = configs.aircraftData.GetAttributesMaxValues();
}

// An aircraft missing from the catalogue leaves equippedAircraft empty, yet the levels and part
// names are still filled from the player's record. A filled part list therefore does not prove
// that equippedAircraft has a value.
void UpgradeStoreViewController::SetAircraftData() {
  const MetagameAircraft* selected = cacheCollection.Aircrafts ? cacheCollection.Aircrafts->SelectedAircraft() : nullptr;
  const Aircraft* entry = selected ? configCollection->aircraftData.GetAircraftById(selected->AircraftId) : nullptr;
  if (selected && !entry)
    Logger::Error("[UpgradeStoreViewController] The equipped aircraft {0} is not in the catalogue", selected->AircraftId);
  equippedAircraft = entry ? std::optional<Aircraft>(*entry) : std::nullopt;
  upgradeLevels.clear();
  if (selected)
    for (const auto& [part, level] : selected->Upgrades) upgradeLevels.emplace(part, level);
  // A map's keys are already in ascending string order.
  aircraftParts.clear();
  for (const auto& [part, level] : upgradeLevels) aircraftParts.push_back(part);
  // The focus survives a reload unless the list has become too short: index 4 with three parts
  // left falls back to 0.
  if (currentIndex >= static_cast<int>(aircraftParts.size())) currentIndex = 0;
}

std::string UpgradeStoreViewController::CurrentPart() const {
  if (currentIndex < 0 || currentIndex >= static_cast<int>(aircraftParts.size())) return {};
  return aircraftParts[static_cast<std::size_t>(currentIndex)];
}

const std::vector<AircraftPartUpgrade>* UpgradeStoreViewController::Ladder(const std::string& part) const {
  return equippedAircraft ? equippedAircraft->Upgrades.Find(part) : nullptr;
}

int UpgradeStoreViewController::Level(const std::string& part) const {
  auto it = upgradeLevels.find(part);
  return it == upgradeLevels.end() ? 0 : it->second;
}

// The current level doubles as the index of the next one, because the first ladder entry is the
// step up from level 0. With five entries, level 2 gives entry 2 and level 5 gives null. The
// pointer leads into equippedAircraft, so it must not be kept across SetAircraftData, which
// replaces that copy.
const AircraftPartUpgrade* UpgradeStoreViewController::NextLevel(const std::string& part) const {
  const auto* ladder = Ladder(part);
  const int level = Level(part);
  if (!ladder || level < 0 || level >= static_cast<int>(ladder->size())) return nullptr;
  return &(*ladder)[static_cast<std::size_t>(level)];
}

void UpgradeStoreViewController::SetViewData() {
  SetAircraftData();
  UpgradeStoreView* view = TView();
  if (!view) return;
  pendingDelivery.reset();
  if (equippedAircraft && cacheCollection.PendingDeliveries)
    if (const MetagamePendingDelivery* d = cacheCollection.PendingDeliveries->GetAircraftPendingDelivery(equippedAircraft->Id))
      pendingDelivery = *d;
  const SkipDeliveryCostData* costs = configCollection->SkipDeliveryCosts();
  auto calculate = [costs](float seconds) -> std::int64_t { return costs ? costs->CalculateCost(seconds) : 0; };
  view->SetupView(equippedAircraft ? &*equippedAircraft : nullptr, equippedAircraft ? &upgradeLevels : nullptr,
                  CurrentPart(), pendingDelivery ? &*pendingDelivery : nullptr, maxAttributes, calculate);
  // A running delivery is priced at once from the time left, before the button is redrawn: ready
  // in 90 seconds means CalculateCost(90). A claimable one has nothing left to skip.
  if (pendingDelivery && !pendingDelivery->IsClaimable) {
    view->currentSkipDeliveryTimeCost =
        calculate(static_cast<float>((pendingDelivery->ReadyAt - AppDateTime::UtcNow()).TotalSeconds()));
    view->UpdatePurchaseButton();
  }
}

void UpgradeStoreViewController::SetupView() {
  TopBarViewControllerImplementation::SetupView();
  SetViewData();
}

// While a delivery is pending, only its own part can be marked, and only once claimable, even if
// the player could pay for others. With no delivery, a part is marked when it has a next level and
// the charged price is affordable.
bool UpgradeStoreViewController::ShouldNotifyPart(const std::string& part) const {
  if (pendingDelivery) {
    auto info = AircraftUpgradeInfo::FromId(pendingDelivery->ItemId);
    return pendingDelivery->IsClaimable && info && info->AircraftPart == part;
  }
  const AircraftPartUpgrade* next = NextLevel(part);
  return next && cacheCollection.Player && cacheCollection.Player->CanPurchase(next->PurchaseInfo.Charged());
}

// Needs aircraftParts filled by SetViewData. A non-empty card list ends it at once, so presenting
// again reuses the cards instead of adding a second set.
void UpgradeStoreViewController::BuildCards() {
  UpgradeStoreView* view = TView();
  if (!view || !aircraftPartsCompList.empty()) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  for (std::size_t i = 0; i < aircraftParts.size(); ++i) {
    const std::string& part = aircraftParts[i];
    AircraftItem* card = view->AddCard();
    if (!card) return;
    card->gameObject()->SetName(part);
    card->ItemSelected.Remove(EventKey{this, "HandleItemClicked"});
    card->ItemSelected.Add(EventKey{this, "HandleItemClicked"}, [weak](const std::string& id) {
      if (auto self = LockScreen(weak)) self->HandleItemClicked(id);
    });
    const std::string name = LocalizationService::Localize("upgradablePart" + FormatUtils::FirstCharToUpper(part));
    card->SetupAircraftItem(part, name, Level(part), static_cast<int>(i) == currentIndex, ShouldNotifyPart(part), false,
                            configCollection->aircraftData.GetAircraftPartImage(part));
    // Both lists grow in step with aircraftParts, so one index names the part, its card and its
    // place in the strip.
    aircraftPartsCompList.emplace_back(card);
    aircraftPartsRectList.push_back(card->Rect());
  }
  if (ScrollViewSelection* strip = view->UpgradesListView()) strip->SetUp(aircraftPartsRectList, currentIndex);
}

void UpgradeStoreViewController::RefreshAircraftPartsCardsState() {
  // Bounded by both lists, because the parts are reloaded with each SetViewData while the cards
  // are built once.
  for (std::size_t i = 0; i < aircraftPartsCompList.size() && i < aircraftParts.size(); ++i)
    if (AircraftItem* card = aircraftPartsCompList[i].Get())
      card->RefreshUpgradePart(Level(aircraftParts[i]), static_cast<int>(i) == currentIndex,
                               ShouldNotifyPart(aircraftParts[i]));
}

void UpgradeStoreViewController::SetPartView(const std::string& part) {
  UpgradeCamera* camera = hangarController ? hangarController->UpgradeCamera.Get() : nullptr;
  if (!camera) return;
  if (auto name = PartName(part))
    camera->SetPartView(*name);
  else
    Logger::Error("[UpgradeStoreViewController] No camera view for the part {0}", part);
}

void UpgradeStoreViewController::Present() {
  TopBarViewControllerImplementation::Present();
  // Must precede BuildCards, which makes a card per loaded part, and the check of pendingDelivery
  // at the end.
  SetupView();
  BuildCards();
  UpgradeStoreView* view = TView();
  if (!view) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto on = [&](Event<const std::string&>& event, void (UpgradeStoreViewController::*handler)(const std::string&)) {
    idTokens_.emplace_back(&event, event.Add([weak, handler](const std::string& id) {
                             if (auto self = LockScreen(weak)) ((*self).*handler)(id);
                           }));
  };
  on(view->OnUpgrade, &UpgradeStoreViewController::HandleOnUpgrade);
  on(view->OnClaim, &UpgradeStoreViewController::HandleOnClaim);
  skipToken_ = view->OnSkipDeliveryTime.Add([weak](const std::string& id, std::int64_t cost) {
    if (auto self = LockScreen(weak)) self->HandleOnSkipDeliveryTime(id, cost);
  });
  if (ScrollViewSelection* strip = view->UpgradesListView())
    selectedToken_ = strip->ItemSelected.Add([weak](int index) {
      if (auto self = LockScreen(weak)) self->HandleItemSelected(index);
    });
  if (cacheCollection.PendingDeliveries)
    cacheCollection.PendingDeliveries->AddCacheObserverCallback(
        EventKey{this, "OnPendingDeliveriesCacheUpdated"},
        [weak](const IMetagamePendingDeliveriesCache& cache) {
          if (auto self = LockScreen(weak)) self->OnPendingDeliveriesCacheUpdated(cache);
        },
        true);
  if (hangarController && hangarController->CameraFocusManager)
    hangarController->CameraFocusManager->ChangeFocusToUpgrades();
  // A pending delivery decides the opening focus: the part is parsed from its item id and selected
  // as if its card had been tapped. An id that does not parse leaves the focus alone.
  if (pendingDelivery) {
    if (auto info = AircraftUpgradeInfo::FromId(pendingDelivery->ItemId)) HandleItemClicked(info->AircraftPart);
  } else if (hangarController && hangarController->UpgradeCamera) {
    hangarController->UpgradeCamera->SetPartView(UpgradePartName::Cockpit);
  }
}

void UpgradeStoreViewController::Dismiss() {
  TopBarViewControllerImplementation::Dismiss();
  UpgradeStoreView* view = TView();
  if (view) {
    // The stored event pointers lead into the view, so they are followed only while it exists;
    // without it the tokens are just dropped below.
    for (auto& [event, token] : idTokens_) event->Remove(token);
    view->OnSkipDeliveryTime.Remove(skipToken_);
    if (ScrollViewSelection* strip = view->UpgradesListView()) strip->ItemSelected.Remove(selectedToken_);
  }
  idTokens_.clear();
  skipToken_ = selectedToken_ = 0;
  if (cacheCollection.PendingDeliveries)
    cacheCollection.PendingDeliveries->RemoveObserverCallback(EventKey{this, "OnPendingDeliveriesCacheUpdated"});
}

void UpgradeStoreViewController::HandleItemSelected(int index) {
  if (index < 0 || index >= static_cast<int>(aircraftParts.size())) return;
  // Stored first, because the card refresh and, through CurrentPart, SetViewData and the camera
  // all read it.
  currentIndex = index;
  RefreshAircraftPartsCardsState();
  SetViewData();
  SetPartView(CurrentPart());
}

// Works from the copies already held, where HandleItemSelected reloads them. With parts cockpit,
// fuselage and turbo, "turbo" gives index 2; an unknown name changes nothing.
void UpgradeStoreViewController::HandleItemClicked(const std::string& partId) {
  auto it = std::find(aircraftParts.begin(), aircraftParts.end(), partId);
  if (it == aircraftParts.end()) return;
  currentIndex = static_cast<int>(it - aircraftParts.begin());
  UpgradeStoreView* view = TView();
  if (!view) return;
  if (ScrollViewSelection* strip = view->UpgradesListView()) strip->SelectedOnClick(currentIndex);
  SetPartView(partId);
  const SkipDeliveryCostData* costs = configCollection->SkipDeliveryCosts();
  view->SetupView(equippedAircraft ? &*equippedAircraft : nullptr, equippedAircraft ? &upgradeLevels : nullptr, partId,
                  pendingDelivery ? &*pendingDelivery : nullptr, maxAttributes,
                  [costs](float seconds) -> std::int64_t { return costs ? costs->CalculateCost(seconds) : 0; });
  RefreshAircraftPartsCardsState();
}

void UpgradeStoreViewController::HandleOnUpgrade(const std::string& upgradeId) {
  if (!equippedAircraft || !cacheCollection.Player) return;
  // Asks the cache itself, before any price check. A delivery that is ready but not yet claimed
  // blocks a new order too.
  if (cacheCollection.PendingDeliveries &&
      cacheCollection.PendingDeliveries->GetAircraftPendingDelivery(equippedAircraft->Id)) {
    auto popup = vcFactory->CreateGenericPopupViewController();
    popup->SetupSingleButton(
        {Upper("upgradeFailed"), LocalizationService::Localize("upgradeAnotherInProgressErrorPhrase")},
        {GenericPopupButtonColor::Yellow, Upper("ok"), {}}, [] {});
    PresentViewController(popup);
    return;
  }
  const AircraftPartUpgrade* next = NextLevel(CurrentPart());
  if (!next) return;
  // Shown, checked, confirmed and charged: the amount the purchase requestor charges.
  const PurchaseInfo charged = next->PurchaseInfo.Charged();
  if (!cacheCollection.Player->CanPurchase(charged)) {
    HandleNotEnoughCurrency(charged);
    return;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Copied as a number because next points into equippedAircraft, which a cache update can replace
  // while the confirmation is open.
  const float deliverTime = static_cast<float>(next->PurchaseInfo.DeliverTime);
  HandleConfirmPurchase(equippedAircraft->Name, charged, [weak, upgradeId, deliverTime] {
    auto self = LockScreen(weak);
    if (!self || !self->requestorCollection.Purchase || !self->cacheCollection.PendingDeliveries) return;
    // The record first: a refusal that comes at once must find it to remove it.
    self->cacheCollection.PendingDeliveries->CreateDelivery(upgradeId, ItemType::AircraftUpgrade, deliverTime);
    // The failure callback holds the cache directly, so the record is removed even when the screen
    // has gone; only the error popup needs the screen.
    auto deliveries = self->cacheCollection.PendingDeliveries;
    self->requestorCollection.Purchase->PurchaseAircraftUpgrade(
        upgradeId, {}, [weak, deliveries, upgradeId](const std::string& code, const MetagameMetadata& metadata) {
          deliveries->RemovePendingDelivery(upgradeId);
          if (auto screen = LockScreen(weak)) screen->HandleUpgradeFailure(code, metadata);
        });
  });
}

void UpgradeStoreViewController::HandleOnSkipDeliveryTime(const std::string& upgradeId, std::int64_t cost) {
  if (!equippedAircraft || !cacheCollection.Player || requestInFlight_ == upgradeId) return;
  PurchaseInfo price;
  // The price stays as it was at the tap through check, confirmation and request: tapped at 12, it
  // is sent as 12 even if the view has since fallen to 11.
  price.Hard = cost;
  if (!cacheCollection.Player->CanPurchase(price)) {
    HandleNotEnoughCurrency(price);
    return;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  HandleConfirmPurchase(equippedAircraft->Name, price, [weak, upgradeId, cost] {
    auto self = LockScreen(weak);
    // The tap alone does not set requestInFlight_, so a cancelled confirmation blocks nothing.
    // This second test catches a request for the same id sent since the tap.
    if (!self || !self->requestorCollection.Purchase || self->requestInFlight_ == upgradeId) return;
    // Set before the call so that an immediate answer can clear it; set afterwards, it would stay
    // and block later taps.
    self->requestInFlight_ = upgradeId;
    self->requestorCollection.Purchase->PurchaseAircraftUpgradeSkipDeliveryTime(
        upgradeId, cost,
        [weak] {
          if (auto screen = LockScreen(weak)) screen->requestInFlight_.clear();
        },
        [weak](const std::string& code, const MetagameMetadata& metadata) {
          if (auto screen = LockScreen(weak)) screen->HandleUpgradeFailure(code, metadata);
        });
  });
}

void UpgradeStoreViewController::HandleOnClaim(const std::string& upgradeId) {
  // A claim has no price to confirm, so the id is marked as in flight right away. Success and
  // refusal both lift the mark through done, and neither shows a popup.
  if (!requestorCollection.Delivery || requestInFlight_ == upgradeId) return;
  requestInFlight_ = upgradeId;
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto done = [weak] {
    if (auto screen = LockScreen(weak)) screen->requestInFlight_.clear();
  };
  // A refused claim changes nothing here: the requestor puts the level back.
  requestorCollection.Delivery->ClaimAircraftUpgrade(upgradeId, done,
                                                     [done](const std::string&, const MetagameMetadata&) { done(); });
}

// Lifting the mark lets the same id be requested again. The popup is left to a routine run by the
// view; without a view the failure is only logged.
void UpgradeStoreViewController::HandleUpgradeFailure(const std::string& errorCode, const MetagameMetadata&) {
  Logger::Error("[UpgradeStoreViewController] The upgrade request failed: {0}", errorCode);
  requestInFlight_.clear();
  if (UpgradeStoreView* view = TView()) view->StartRoutine(PresentFailureThenHub(weak_from_this()));
}

void UpgradeStoreViewController::ReturnToHub() { HandleBackClick(); }

// The argument is not read, as SetViewData goes through cacheCollection. It runs first because
// ShouldNotifyPart depends on the pendingDelivery it stores.
void UpgradeStoreViewController::OnPendingDeliveriesCacheUpdated(const IMetagamePendingDeliveriesCache&) {
  SetViewData();
  RefreshAircraftPartsCardsState();
}

}  // namespace cv
