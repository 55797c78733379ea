/*
 * Connects the fuel popup's view to the energy cache, the configs and the refill purchase.
 * SetupView picks the layout from the cache, once in the constructor and again through the main
 * thread dispatcher after a cache update. From Present to Dismiss the controller listens to the
 * view: frames refresh the countdown, a buy tap starts a refill and a close tap fades the view out
 * before dismissing. Callbacks that may outlive the popup hold a weak pointer and do nothing once
 * it is gone.
 */
#include "menus/fuel/fuel_details_view_controller.h"

#include "shell/core/thread_dispatcher.h"
#include "shell/log/logger.h"
#include "app/model/game_data.h"
#include "shell/text/localization.h"
#include "app/time/app_date_time.h"
#include "app/ui/popups/generic_popup.h"
#include "metagame/data/economy_data.h"

namespace cv {

FuelDetailsViewController::FuelDetailsViewController(const FuelDetailsView* viewTemplate,
                                                     IBasicViewControllerFactory* factory,
                                                     MetagameCacheCollection cacheCollection,
                                                     MetagameRequestorCollection requestorCollection,
                                                     const RemoteConfigCollection* configCollection)
    : ViewControllerImplementation(viewTemplate),
      factory_(factory),
      caches_(std::move(cacheCollection)),
      requestors_(std::move(requestorCollection)),
      configs_(configCollection) {
  // No shared_ptr owns the object yet at this point, so SetupView must not rely on weak_from_this.
  SetupView();
}

// Needs the energy config, the catalogue and the product; if one is missing the result is -1,
// which the view takes as no offer.
long long FuelDetailsViewController::RefillPrice() const {
  const EnergyData* energy = configs_ ? configs_->Energy() : nullptr;
  const PurchasableData* products = configs_ ? configs_->Purchasables() : nullptr;
  const Product* refill = energy && products ? products->GetProductById(energy->RefillPurchaseId()) : nullptr;
  if (!refill) return -1;
  // Without a player cache the price is that of tier 1.
  const std::int32_t tier = caches_.Player ? caches_.Player->Tier() : 1;
  return refill->Price.Value(tier);
}

void FuelDetailsViewController::SetupView() {
  FuelDetailsView* view = TView();
  const auto& energy = caches_.Energy;
  if (!view || !energy) return;
  // Charges above the maximum count as full too, so 11 of 10 shows the full tank.
  if (energy->Charges() >= energy->MaxCharges()) {
    view->SetupFullTank();
    return;
  }
  const long long price = RefillPrice();
  // A missing product is logged but does not stop the popup, which still shows the tank and
  // countdown.
  if (price < 0)
    Logger::Error("[FuelDetailsViewController] No refill product {0}",
                  configs_ && configs_->Energy() ? configs_->Energy()->RefillPurchaseId() : std::string());
  view->SetupNonFullTank(energy->Charges(), energy->MaxCharges(),
                         energy->FreeRechargeTimeRemaining(AppDateTime::UtcNow()), price);
}

void FuelDetailsViewController::HandleCloseView() {
  // Further taps during the fade are ignored; otherwise each would start another Hide and dismiss
  // again. Present clears the flag.
  if (closing_ || !TView()) return;
  closing_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  TView()->Hide([weak] {
    if (auto self = std::static_pointer_cast<FuelDetailsViewController>(weak.lock())) self->SelfDismiss();
  });
}

// The cache argument is not needed, because SetupView reads the same figures from caches_ when the
// queued work runs.
void FuelDetailsViewController::OnCacheUpdated(const IMetagameEnergyCache&) {
  std::weak_ptr<ViewController> weak = weak_from_this();
  MainThreadDispatcher::Dispatch([weak] {
    auto self = std::static_pointer_cast<FuelDetailsViewController>(weak.lock());
    // Queued work that lands after the popup was dismissed has nothing left to draw.
    if (self && self->presented_) self->SetupView();
  });
}

void FuelDetailsViewController::HandleTimePassed() {
  const auto& energy = caches_.Energy;
  // The countdown stops once the tank is full; the switch to the full layout is left to the cache
  // update.
  if (TView() && energy && energy->Charges() < energy->MaxCharges())
    TView()->UpdateFreeFuelTimeRemaining(energy->FreeRechargeTimeRemaining(AppDateTime::UtcNow()));
}

void FuelDetailsViewController::HandleBuyRefill() {
  if (!requestors_.Energy) {
    Logger::Error("[FuelDetailsViewController] No energy requestor");
    return;
  }
  // One refill at a time: a second tap while the first runs would pay twice.
  if (refillRunning_) return;
  // Set before the request, as an answer may arrive inside BuyRefill itself; set afterwards, it
  // would undo that answer and leave the button blocked.
  SetRefillRunning(true);
  std::weak_ptr<ViewController> weak = weak_from_this();
  requestors_.Energy->BuyRefill(
      [weak] {
        auto self = std::static_pointer_cast<FuelDetailsViewController>(weak.lock());
        if (!self) return;
        self->SetRefillRunning(false);
        // Success closes the popup, while a failure leaves it open with the button usable again.
        self->HandleCloseView();
      },
      [weak](const std::string& code, const MetagameMetadata&) {
        auto self = std::static_pointer_cast<FuelDetailsViewController>(weak.lock());
        if (!self) return;
        self->SetRefillRunning(false);
        self->ShowMetagamePurchaseErrorPopup(
            LocalizationService::Localize(code == "CV-CURR-000" ? "notEnoughDiamonds" : "unexpectedErrorMessage"));
      });
}

void FuelDetailsViewController::SetRefillRunning(bool running) {
  refillRunning_ = running;
  if (FuelDetailsView* view = TView())
    if (view->buyRefillButton) view->buyRefillButton->SetInteractable(!running);
}

void FuelDetailsViewController::ShowMetagamePurchaseErrorPopup(const std::string& text) {
  // If another controller is already presented on top of this one, the error text is dropped.
  if (!factory_ || IsPresentingViewController()) return;
  auto popup = factory_->CreateGenericPopupViewController();
  if (!popup) return;
  popup->SetupSingleButton(
      {LocalizationService::Localize("purchaseFailedTitle", LocalizationPreprocess::AllUpperCase), text},
      // The popup closes itself on its button.
      {GenericPopupButtonColor::Yellow, LocalizationService::Localize("ok", LocalizationPreprocess::AllUpperCase)},
      [] {});
  PresentViewController(popup);
}

void FuelDetailsViewController::Present() {
  FuelDetailsView* view = TView();
  if (!view) return;
  // Queued redraws skip a popup that is not presented, so this is set before the observer is
  // added.
  presented_ = true;
  closing_ = false;
  if (caches_.Energy) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    cacheToken_ = caches_.Energy->AddCacheObserverCallback(
        EventKey{this, "OnCacheUpdated"},
        [weak](const IMetagameEnergyCache& cache) {
          if (auto self = std::static_pointer_cast<FuelDetailsViewController>(weak.lock())) self->OnCacheUpdated(cache);
        },
        true);
  }
  // These handlers capture a bare `this`, so Dismiss has to remove them before the controller goes
  // away.
  closeToken_ = view->OnClose.Add([this] { HandleCloseView(); });
  timeToken_ = view->OnTimePassed.Add([this] { HandleTimePassed(); });
  buyToken_ = view->OnBuyRefill.Add([this] { HandleBuyRefill(); });
  view->Show();
}

void FuelDetailsViewController::Dismiss() {
  // Cleared first, so a redraw still in the queue finds the popup dismissed and is skipped.
  presented_ = false;
  if (caches_.Energy && cacheToken_) caches_.Energy->RemoveObserverCallback(cacheToken_);
  cacheToken_ = 0;
  if (FuelDetailsView* view = TView()) {
    view->OnClose.Remove(closeToken_);
    view->OnTimePassed.Remove(timeToken_);
    view->OnBuyRefill.Remove(buyToken_);
  }
}

}  // namespace cv
