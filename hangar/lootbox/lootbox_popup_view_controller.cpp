/*
 * Chooses the popup's state for a chest and turns button taps into purchase, unlock and claim
 * requests. SetupPurchase serves a chest on sale; Setup serves an owned one and derives its state
 * from the delivery cache, again whenever a delivery becomes ready. Paid actions run in a fixed
 * order: confirm, block the buttons, wait for the confirmation to go, send the request, present
 * the opening screen, then close the popup. Lookups depend on currentQuality_, so each setup
 * assigns it first. Callbacks hold weak references and do nothing once the controller is gone.
 */
#include "hangar/lootbox/lootbox_popup_view_controller.h"

#include "app/helpers/lootbox_utils.h"
#include "app/helpers/purchase_utils.h"
#include "shell/log/logger.h"
#include "app/model/lootbox_collection.h"
#include "shell/text/localization.h"
#include "hangar/lootbox/lootbox_opening_view_controller.h"
#include "hangar/scene/lootbox_model.h"
#include "metagame/data/economy_data.h"
#include "metagame/data/item_data.h"
#include "platform/scene/templates.h"
#include "rewards.pb.h"

namespace cv {
namespace {

// The names under which the handlers are bound, one pointer each.
constexpr const char* kPurchase = "HandlePurchaseLootbox";
constexpr const char* kUnlock = "HandleUnlock";
constexpr const char* kOpenNow = "HandleOpenNow";
constexpr const char* kSpeedUp = "HandleSkipDelivery";
constexpr const char* kOpen = "HandleOpen";
constexpr const char* kClose = "CloseView";

// Gives null once the controller is destroyed. The cast is unchecked, so pass only weak pointers
// taken from an object of this class.
std::shared_ptr<LootboxPopupViewController> Lock(const std::weak_ptr<ViewController>& weak) {
  return std::static_pointer_cast<LootboxPopupViewController>(weak.lock());
}

}  // namespace

// The collection, configuration and factory are kept as plain pointers and must stay valid while
// the controller uses them. Later code tests them for null, so a missing one disables the features
// that need it.
LootboxPopupViewController::LootboxPopupViewController(const LootboxPopupView* viewTemplate,
                                                       const LootboxCollection* lootboxCollection,
                                                       MetagameCacheCollection cacheCollection,
                                                       MetagameRequestorCollection requestorCollection,
                                                       MetagameConfigCollection* configCollection,
                                                       ViewControllerFactory* vcFactory)
    : ViewControllerImplementation(viewTemplate),
      lootboxCollection_(lootboxCollection),
      caches_(std::move(cacheCollection)),
      requestors_(std::move(requestorCollection)),
      configs_(configCollection),
      vcFactory_(vcFactory) {}

// Finds the catalogue entry for currentQuality_, or logs and returns null. The setup functions
// take null as a reason to leave the view unchanged.
const Lootbox* LootboxPopupViewController::DisplayData() const {
  const Lootbox* box = lootboxCollection_ && currentQuality_ ? lootboxCollection_->GetById(currentQuality_->Id()) : nullptr;
  if (!box) Logger::Error("[LootboxPopupViewController] No lootbox {0} in the catalogue",
                          currentQuality_ ? currentQuality_->Id() : std::string("(none)"));
  return box;
}

// Returns a pointer into the configuration, not a copy, so use it at once and do not store it.
const LootboxRewardsConfig* LootboxPopupViewController::RewardsConfig() const {
  const LootboxData* data = configs_ ? configs_->Lootbox() : nullptr;
  const LootboxQualityConfig* quality = data && currentQuality_ ? data->GetQualityConfig(*currentQuality_) : nullptr;
  if (!quality) {
    Logger::Error("[LootboxPopupViewController] No lootbox configuration for {0}",
                  currentQuality_ ? currentQuality_->Id() : std::string("(none)"));
    return nullptr;
  }
  return &quality->Rewards;
}

// Prices a locked chest and a running delivery alike: a locked chest that takes 3600 seconds costs
// the same as a delivery with 3600 seconds left. Without a cost table the result is 0.
std::int64_t LootboxPopupViewController::SkipCost(TimeSpan remaining) const {
  const SkipDeliveryCostData* costs = configs_ ? configs_->SkipDeliveryCosts() : nullptr;
  return costs ? costs->CalculateCost(remaining) : 0;
}

std::string LootboxPopupViewController::ItemName() const {
  const Lootbox* box = DisplayData();
  return box ? box->GetBoxLocalizedName() : std::string();
}

// Removes an earlier binding first. The setup functions run again on each state update, and
// without this one tap would call the handler several times.
void LootboxPopupViewController::Bind(Event<>& event, const char* name,
                                      void (LootboxPopupViewController::*handler)()) {
  Unbind(event, name);
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The key joins this controller with the name, so Unbind can find the entry again without a
  // stored token.
  event.Add(EventKey{this, name}, [weak, handler] {
    if (auto self = Lock(weak)) ((*self).*handler)();
  });
}

// Repeats until Remove finds nothing more, so duplicates under the same key go as well.
void LootboxPopupViewController::Unbind(Event<>& event, const char* name) {
  while (event.Remove(EventKey{this, name})) {
  }
}

// Keeps the address of `quality`, which must therefore outlive its use here.
void LootboxPopupViewController::SetupPurchase(const LootboxQuality& quality) {
  // A chest on sale has no owned record. Clearing it makes UpdateDeliveryState and the handlers
  // for owned chests return early.
  currentLootbox_.reset();
  currentQuality_ = &quality;
  state_ = State::Purchase;
  LootboxPopupView* view = TView();
  const Lootbox* box = DisplayData();
  const LootboxRewardsConfig* rewards = RewardsConfig();
  const PurchasableData* products = configs_ ? configs_->Purchasables() : nullptr;
  const std::string productId = LootboxUtils::ProductIdFromQualityId(quality.Id());
  const Product* product = products ? products->GetProductById(productId) : nullptr;
  if (!product) Logger::Error("[LootboxPopupViewController] No product {0}", productId);
  // Checked after the lookups, so each missing piece gets its own log entry instead of just the
  // first.
  if (!view || !box || !rewards || !product) return;
  // Tier 1 stands in when there is no player cache. HandlePurchaseLootbox uses the same fallback,
  // so the price shown and the price confirmed agree.
  view->SetupPurchase(*box, *rewards, *product, caches_.Player ? caches_.Player->Tier() : 1);
  Bind(view->PurchaseButtonClicked(), kPurchase, &LootboxPopupViewController::HandlePurchaseLootbox);
}

void LootboxPopupViewController::Setup(const MetagameLootbox& lootbox) {
  currentLootbox_ = lootbox;
  if (caches_.PendingDeliveries) {
    // Setup can run more than once, for example from HandleUnlock. Dropping the old subscription
    // first keeps a single one.
    caches_.PendingDeliveries->OnDeliveryReady.Remove(deliveryReadyToken_);
    std::weak_ptr<ViewController> weak = weak_from_this();
    deliveryReadyToken_ = caches_.PendingDeliveries->OnDeliveryReady.Add([weak](const std::string& itemId) {
      if (auto self = Lock(weak)) self->OnDeliveryReadyHandler(itemId);
    });
  }
  UpdateDeliveryState();
}

// The id is not compared, because the state is read afresh from the cache. An event for another
// item does no harm and also refreshes whether this chest can be unlocked.
void LootboxPopupViewController::OnDeliveryReadyHandler(const std::string&) { UpdateDeliveryState(); }

// Looks up the chest's id among the deliveries. No entry means locked, a claimable entry means
// unlocked, and an entry that is not yet claimable means pending.
void LootboxPopupViewController::UpdateDeliveryState() {
  if (!currentLootbox_) return;
  const MetagamePendingDelivery* delivery = nullptr;
  if (caches_.PendingDeliveries) {
    const auto& deliveries = caches_.PendingDeliveries->PendingDeliveries();
    auto it = deliveries.find(currentLootbox_->Id);
    if (it != deliveries.end()) delivery = &it->second;
  }
  if (!delivery) {
    SetupLocked(*currentLootbox_);
  } else if (delivery->IsClaimable) {
    SetupUnlocked(*currentLootbox_);
  } else {
    SetupPendingDelivery(*currentLootbox_, *delivery);
  }
}

// Expects lootbox.Quality to be set, since it is dereferenced for the configuration lookup.
void LootboxPopupViewController::SetupLocked(const MetagameLootbox& lootbox) {
  currentQuality_ = lootbox.Quality;
  state_ = State::Locked;
  LootboxPopupView* view = TView();
  const Lootbox* box = DisplayData();
  const LootboxData* data = configs_ ? configs_->Lootbox() : nullptr;
  const LootboxQualityConfig* quality = data ? data->GetQualityConfig(*lootbox.Quality) : nullptr;
  // RewardsConfig is called for its check and log message; the rewards passed on come from
  // `quality`.
  if (!view || !box || !RewardsConfig() || !quality) return;
  const TimeSpan duration = TimeSpan::FromSeconds(static_cast<double>(quality->DeliveryDurationSeconds));
  // One chest delivery at a time: a single entry for any other chest makes this false, even if
  // that one has finished but is still listed. Without a delivery cache unlocking is allowed.
  const bool canUnlock =
      !caches_.PendingDeliveries || caches_.PendingDeliveries->GetPendingDeliveriesOfType(ItemType::Lootbox).empty();
  // A locked chest has its whole delivery time ahead, so the full duration is what gets priced.
  view->SetupLocked(*box, quality->Rewards, duration, SkipCost(duration), canUnlock);
  Bind(view->UnlockButtonClicked(), kUnlock, &LootboxPopupViewController::HandleUnlock);
  Bind(view->OpenNowButtonClicked(), kOpenNow, &LootboxPopupViewController::HandleOpenNow);
}

void LootboxPopupViewController::SetupPendingDelivery(const MetagameLootbox& lootbox,
                                                      const MetagamePendingDelivery& delivery) {
  currentQuality_ = lootbox.Quality;
  state_ = State::PendingDelivery;
  LootboxPopupView* view = TView();
  const Lootbox* box = DisplayData();
  const LootboxRewardsConfig* rewards = RewardsConfig();
  if (!view || !box || !rewards) return;
  view->SetupPendingDelivery(*box, *rewards, delivery, SkipCost(delivery.TimeRemaining()));
  Bind(view->SpeedUpButtonClicked(), kSpeedUp, &LootboxPopupViewController::HandleSkipDelivery);
  // Looked up at every poll: the cache replaces its entries.
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Copied because the function below outlives this call and the `lootbox` reference.
  const std::string id = lootbox.Id;
  view->SetDeliveryInfo([weak, id]() -> std::pair<TimeSpan, std::int64_t> {
    auto self = Lock(weak);
    // A vanished controller, cache or entry reads as no time left and no cost, so the countdown
    // can still be polled after the delivery is gone.
    if (!self || !self->caches_.PendingDeliveries) return {TimeSpan::Zero(), 0};
    const auto& deliveries = self->caches_.PendingDeliveries->PendingDeliveries();
    auto it = deliveries.find(id);
    if (it == deliveries.end()) return {TimeSpan::Zero(), 0};
    // Read once, so that the time and the cost returned belong to the same moment.
    const TimeSpan remaining = it->second.TimeRemaining();
    return {remaining, self->SkipCost(remaining)};
  });
}

void LootboxPopupViewController::SetupUnlocked(const MetagameLootbox& lootbox) {
  currentQuality_ = lootbox.Quality;
  state_ = State::Unlocked;
  LootboxPopupView* view = TView();
  const Lootbox* box = DisplayData();
  const LootboxRewardsConfig* rewards = RewardsConfig();
  if (!view || !box || !rewards) return;
  view->SetupUnlocked(*box, *rewards);
  Bind(view->OpenButtonClicked(), kOpen, &LootboxPopupViewController::HandleOpen);
}

// Without a factory or configuration no confirmation can appear; onConfirm is then not run and
// nothing is bought.
void LootboxPopupViewController::HandleConfirmPurchase(const std::string& itemName, const PurchaseInfo& purchaseInfo,
                                                       std::function<void()> onConfirm) {
  if (!vcFactory_ || !configs_) return;
  PurchaseUtils::HandleConfirmPurchase(*this, *vcFactory_, *configs_, itemName, purchaseInfo, std::move(onConfirm));
}

// Checks once a frame whether another screen is still presented over this one, and runs the action
// when none is. The action leads to presenting the opening screen or an error popup from the same
// controller, so the confirmation has to be gone. If the controller disappears while waiting, the
// action is dropped.
Routine LootboxPopupViewController::WaitUntilConfirmDismissed(std::function<void()> action) {
  std::weak_ptr<ViewController> weak = weak_from_this();
  for (;;) {
    auto self = Lock(weak);
    if (!self) co_return;
    if (!self->IsPresentingViewController()) break;
    // Released before suspending; otherwise the waiting routine would keep the controller alive
    // from frame to frame.
    self.reset();
    co_await NextFrame();
  }
  if (action) action();
}

RequestorFailure LootboxPopupViewController::PurchaseFailure() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  return [weak](const std::string& code, const MetagameMetadata&) {
    if (auto self = Lock(weak)) self->HandlePurchaseError(code);
  };
}

void LootboxPopupViewController::HandlePurchaseError(const std::string& code) {
  // Unblocks before the early return, so the player can try again even when no error popup can be
  // shown.
  if (LootboxPopupView* view = TView()) view->SetBlocked(false);
  if (!vcFactory_ || IsPresentingViewController()) return;
  // One code selects the text about missing currency, and any other code gets the general failure
  // text.
  const char* key = code == "CV-CURR-000" ? "notEnoughCurrency" : "purchaseFailed";
  if (auto popup = vcFactory_->CreatePurchaseResultPopup(LocalizationService::Localize(key)))
    PresentViewController(popup);
}

void LootboxPopupViewController::HandlePurchaseLootbox() {
  // A tap while a confirmation is up waits for that one.
  if (IsPresentingViewController() || !currentQuality_) return;
  const PurchasableData* products = configs_ ? configs_->Purchasables() : nullptr;
  const std::string productId = LootboxUtils::ProductIdFromQualityId(currentQuality_->Id());
  const Product* product = products ? products->GetProductById(productId) : nullptr;
  if (!product || !requestors_.Purchase) {
    Logger::Error("[LootboxPopupViewController] Cannot buy {0}", productId);
    return;
  }
  const std::int32_t tier = caches_.Player ? caches_.Player->Tier() : 1;
  const PurchaseInfo purchaseInfo = PurchaseInfo::FromPrice(product->Price, tier);
  // Copied now, because currentQuality_ may point to another chest by the time the player
  // confirms.
  const std::string qualityId = currentQuality_->Id();
  std::weak_ptr<ViewController> weak = weak_from_this();
  HandleConfirmPurchase(ItemName(), purchaseInfo, [weak, qualityId] {
    auto self = Lock(weak);
    LootboxPopupView* view = self ? self->TView() : nullptr;
    if (!view) return;
    // Blocks from the moment of confirmation, so a second tap cannot start another purchase during
    // the wait or the request.
    view->SetBlocked(true);
    // The view runs the routine, so its Ref must still resolve here; the check above has just made
    // sure of it.
    view->StartRoutine(self->WaitUntilConfirmDismissed([weak, qualityId] {
      auto self = Lock(weak);
      if (!self) return;
      self->requestors_.Purchase->PurchaseLootbox(
          qualityId,
          [weak](const protos::Rewards& rewards) {
            auto self = Lock(weak);
            if (!self) return;
            std::weak_ptr<ViewController> closing = weak;
            self->PresentOpeningVc(rewards, [closing] {
              // Runs after the opening screen is dismissed, when the popup has done its work and
              // should go without the normal closing time.
              if (auto popup = Lock(closing)) popup->CloseViewInstant();
            });
          },
          self->PurchaseFailure());
    }));
  });
}

void LootboxPopupViewController::HandleUnlock() {
  if (!currentLootbox_) return;
  // A copy is needed because Setup assigns to currentLootbox_, and passing that object's own
  // content would make source and target the same.
  const MetagameLootbox lootbox = *currentLootbox_;
  if (requestors_.Lootbox) requestors_.Lootbox->UnlockLootbox(lootbox.Id, {}, {});
  // Reads the cache straight after the request. The popup turns to pending if the delivery is
  // listed by then, and otherwise stays locked.
  Setup(lootbox);
}

void LootboxPopupViewController::HandleOpenNow() {
  if (!currentLootbox_ || IsPresentingViewController()) return;
  const LootboxData* data = configs_ ? configs_->Lootbox() : nullptr;
  const LootboxQualityConfig* quality = data ? data->GetQualityConfig(*currentLootbox_->Quality) : nullptr;
  if (!quality) return;
  // Repeats the calculation from SetupLocked, so the cost confirmed is the one on the button.
  InstantOpenLootbox(SkipCost(TimeSpan::FromSeconds(static_cast<double>(quality->DeliveryDurationSeconds))));
}

void LootboxPopupViewController::HandleSkipDelivery() {
  if (!currentLootbox_ || IsPresentingViewController() || !caches_.PendingDeliveries) return;
  const auto& deliveries = caches_.PendingDeliveries->PendingDeliveries();
  auto it = deliveries.find(currentLootbox_->Id);
  if (it == deliveries.end()) {
    Logger::Error("[LootboxPopupViewController] Lootbox {0} has no delivery to speed up", currentLootbox_->Id);
    return;
  }
  // Uses the time left at the tap, which may give a different cost from the last value the
  // countdown displayed.
  InstantOpenLootbox(SkipCost(it->second.TimeRemaining()));
}

void LootboxPopupViewController::InstantOpenLootbox(std::int64_t cost) {
  if (!currentLootbox_ || !requestors_.Purchase) return;
  PurchaseInfo purchaseInfo;
  purchaseInfo.Hard = cost;
  const std::string lootboxId = currentLootbox_->Id;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The cost is captured by value. If it was 40 at the tap, 40 is what gets sent, even if the
  // delivery has run on and would now cost 38.
  HandleConfirmPurchase(ItemName(), purchaseInfo, [weak, lootboxId, cost] {
    auto self = Lock(weak);
    LootboxPopupView* view = self ? self->TView() : nullptr;
    if (!view) return;
    view->SetBlocked(true);
    view->StartRoutine(self->WaitUntilConfirmDismissed([weak, lootboxId, cost] {
      auto self = Lock(weak);
      if (!self) return;
      // The number confirmed is the number sent and charged.
      self->requestors_.Purchase->PurchaseLootboxInstantOpen(
          lootboxId, cost,
          [weak](const protos::Rewards& rewards) {
            auto self = Lock(weak);
            if (!self) return;
            std::weak_ptr<ViewController> closing = weak;
            self->PresentOpeningVc(rewards, [closing] {
              if (auto popup = Lock(closing)) popup->CloseViewInstant();
            });
            // Raised after the attempt to present the opening screen, and also when that attempt
            // found no screen, since the purchase itself succeeded.
            self->OnInstantPurchase.Raise();
          },
          self->PurchaseFailure());
    }));
  });
}

// Claiming costs nothing, so it skips the confirmation and the wait and sends the request
// directly. A failure just unblocks the buttons, without a popup.
void LootboxPopupViewController::HandleOpen() {
  if (!currentLootbox_ || !requestors_.Lootbox) return;
  LootboxPopupView* view = TView();
  if (!view) return;
  view->SetBlocked(true);
  std::weak_ptr<ViewController> weak = weak_from_this();
  requestors_.Lootbox->ClaimLootboxReward(
      currentLootbox_->Id,
      [weak](const protos::Rewards& rewards) {
        auto self = Lock(weak);
        if (!self) return;
        std::weak_ptr<ViewController> closing = weak;
        self->PresentOpeningVc(rewards, [closing] {
          if (auto popup = Lock(closing)) popup->CloseViewInstant();
        });
      },
      [weak](const std::string&, const MetagameMetadata&) {
        if (auto self = Lock(weak))
          if (LootboxPopupView* view = self->TView()) view->SetBlocked(false);
      });
}

// A missing chest model is logged but does not stop the ceremony; the factory is then given a null
// model. Without an opening screen onComplete is not run, so the popup stays up with its buttons
// unblocked.
void LootboxPopupViewController::PresentOpeningVc(const protos::Rewards& rewards, std::function<void()> onComplete) {
  LootboxPopupView* view = TView();
  const Lootbox* box = DisplayData();
  LootboxModel* model = box ? Templates::Get<LootboxModel>(box->model) : nullptr;
  if (box && !model) Logger::Error("[LootboxPopupViewController] No chest model {0}", box->model);
  // A controller of another type counts as none, because the steps below need this one's
  // functions.
  auto opening = vcFactory_ ? std::dynamic_pointer_cast<LootboxOpeningViewController>(
                                  vcFactory_->CreateLootboxOpeningViewController(model))
                            : nullptr;
  if (!opening) {
    // The rewards are booked; only the ceremony is missing.
    Logger::Error("[LootboxPopupViewController] No opening screen for the rewards");
    if (view) view->SetBlocked(false);
    return;
  }
  opening->SetupWithRewards(rewards);
  // Added before presenting, so the listener is in place however soon the screen is dismissed.
  if (onComplete) opening->AfterDismiss.Add(std::move(onComplete));
  PresentViewController(opening);
  if (view) view->SetBlocked(false);
}

void LootboxPopupViewController::CloseView() { Close(CloseSeconds); }
void LootboxPopupViewController::CloseViewInstant() { Close(InstantCloseSeconds); }

// Dismisses only once the view's fade has completed, through Hide's callback. closing_ turns away
// a second close during the fade, such as a double tap on the backdrop, and stays set until the
// next Present.
void LootboxPopupViewController::Close(float seconds) {
  LootboxPopupView* view = TView();
  if (!view || closing_) return;
  closing_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  view->Hide(
      [weak] {
        if (auto self = Lock(weak)) self->SelfDismiss();
      },
      seconds);
}

void LootboxPopupViewController::Present() {
  LootboxPopupView* view = TView();
  if (!view) return;
  // Lets a controller that was closed and is presented again close once more.
  closing_ = false;
  Bind(view->OnClose, kClose, &LootboxPopupViewController::CloseView);
  view->Show();
}

// Undoes the subscriptions of Setup and Present and takes the countdown source from the view, so a
// later delivery event no longer changes a dismissed popup.
void LootboxPopupViewController::Dismiss() {
  if (caches_.PendingDeliveries) caches_.PendingDeliveries->OnDeliveryReady.Remove(deliveryReadyToken_);
  deliveryReadyToken_ = 0;
  if (LootboxPopupView* view = TView()) {
    Unbind(view->OnClose, kClose);
    view->SetDeliveryInfo(nullptr);
  }
}

}  // namespace cv
