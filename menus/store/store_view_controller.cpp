/*
 * Connects the store view to the caches, the product catalogue and the purchase requests. Present
 * subscribes to everything first, then builds the view at once if there is no catalogue or its
 * products are loaded; otherwise it asks for them and builds when the answer arrives. View events
 * start requests or open the lootbox popup, while cache changes refresh the cells already shown.
 * Callbacks hold the controller weakly and look up the view again when they run, because either
 * may be gone by then. Dismiss undoes the subscriptions.
 */
#include "menus/store/store_view_controller.h"

#include <stdexcept>

#include "app/helpers/lootbox_utils.h"
#include "app/model/store_product_catalogue.h"
#include "app/ui/popups/lootbox_popup.h"
#include "metagame/data/item_data.h"
#include "platform/scene/scene.h"

namespace cv {
namespace {

// The cast is unchecked, so the weak pointer must come from a StoreViewController, as those in
// this class do. An expired one gives null; otherwise the result keeps the controller alive while
// the handler runs.
std::shared_ptr<StoreViewController> LockStore(const std::weak_ptr<ViewController>& weak) {
  return std::static_pointer_cast<StoreViewController>(weak.lock());
}

// A lootbox popup's view is on screen: an active copy of its template.
bool LootboxPopupOnScreen() {
  // Copies of a template carry this suffix. The comparison is exact, so the template itself does
  // not count, and a popup that has been renamed would not be found.
  const std::string clone = std::string(ILootboxPopupViewController::TemplateName) + "(Clone)";
  for (View* view : FindObjectsOfType<View>())
    if (view->gameObject()->name() == clone) return true;
  return false;
}

}  // namespace

// The collections of caches and requestors are taken by value and moved in. The consumables,
// lootboxes and products are plain pointers that are not owned, so they must outlive the
// controller.
StoreViewController::StoreViewController(const StoreView* viewTemplate, ISceneWireframe& wireframe,
                                         ViewControllerFactory& factory, MetagameCacheCollection caches,
                                         MetagameConfigCollection& configs, FlagCollection& flags,
                                         const ConsumableCollection* consumables, const LootboxCollection* lootboxes,
                                         LeagueCollection& leagues, IStoreProductCatalogue* products,
                                         MetagameRequestorCollection requestors)
    : TopBarViewControllerImplementation(viewTemplate, ScreenTitleKey, wireframe, factory, std::move(caches), configs,
                                         flags, leagues),
      consumables_(consumables),
      lootboxes_(lootboxes),
      products_(products),
      requestors_(std::move(requestors)) {}

// Returns a reference, so the empty fallback has to be static to outlive the call. The config is
// read anew each time, so callers see the current data.
const PurchasableItems& StoreViewController::Items() const {
  static const PurchasableItems none;
  const PurchasableData* data = configCollection->purchasableData.Get();
  return data ? data->PurchasableItems() : none;
}

void StoreViewController::Present() {
  TopBarViewControllerImplementation::Present();
  StoreView* view = TView();
  if (!view) return;
  view->SetInputBlockerVisible(false);

  std::weak_ptr<ViewController> weak = weak_from_this();
  // Adds a handler and notes the event together with its token, so that Dismiss can remove them
  // all in one loop.
  auto on = [&](Event<const std::string&>& event, void (StoreViewController::*handler)(const std::string&)) {
    viewTokens_.emplace_back(&event, event.Add([weak, handler](const std::string& productId) {
                               if (auto self = LockStore(weak)) ((*self).*handler)(productId);
                             }));
  };
  on(view->OnDirectPurchase, &StoreViewController::HandleDirectPurchase);
  on(view->OnLootboxClicked, &StoreViewController::HandleLootboxClick);
  // Nothing handles real-money purchases yet: OnIap has no listener here.
  freeItemToken_ = view->OnFreeItemClaim.Add([weak] {
    if (auto self = LockStore(weak)) self->HandleFreeItemClaim();
  });
  // The catalogue is optional. Without one there is no load to wait for, and the view is built at
  // the end of this method.
  if (products_) {
    productsToken_ = products_->OnProductsLoaded.Add([weak](bool success) {
      if (auto self = LockStore(weak)) self->HandleProductsLoaded(success);
    });
  }
  // Registered under the pair of this controller and a name. Dismiss removes by that same pair and
  // not by the token, so the two names have to stay identical.
  if (cacheCollection.Store) {
    storeToken_ = cacheCollection.Store->AddCacheObserverCallback(
        EventKey{this, "HandleCacheChanged"},
        [weak](const IMetagameStoreCache& cache) {
          if (auto self = LockStore(weak)) self->HandleCacheChanged(cache);
        },
        true);
  }
  if (cacheCollection.Consumables) {
    consumablesToken_ = cacheCollection.Consumables->AddCacheObserverCallback(
        EventKey{this, "HandleInventoryCacheChanged"},
        [weak](const IMetagameConsumablesCache& cache) {
          if (auto self = LockStore(weak)) self->HandleInventoryCacheChanged(cache);
        },
        true);
  }

  // Subscribed first, so that an answer given at once is not missed.
  if (!products_ || products_->ProductsLoaded())
    BuildView();
  else
    products_->UpdateProducts();
}

// Mirrors Present: each optional source is tested again before its handler is removed.
void StoreViewController::Dismiss() {
  TopBarViewControllerImplementation::Dismiss();
  for (auto& [event, token] : viewTokens_) event->Remove(token);
  viewTokens_.clear();
  if (StoreView* view = TView()) view->OnFreeItemClaim.Remove(freeItemToken_);
  if (products_) products_->OnProductsLoaded.Remove(productsToken_);
  if (cacheCollection.Store) cacheCollection.Store->RemoveObserverCallback(EventKey{this, "HandleCacheChanged"});
  if (cacheCollection.Consumables)
    cacheCollection.Consumables->RemoveObserverCallback(EventKey{this, "HandleInventoryCacheChanged"});
  // Clears the old tokens, so none is left over from this presentation.
  freeItemToken_ = productsToken_ = storeToken_ = consumablesToken_ = 0;
}

// Can be reached from Present and again from each products-loaded event; the view's Setup ignores
// repeats.
void StoreViewController::BuildView() {
  StoreView* view = TView();
  if (!view) return;
  const IMetagamePlayerCache* player = cacheCollection.Player.get();
  // Missing caches have defaults: no store cache means no free item, and no player cache means
  // tier 1.
  view->Setup(cacheCollection.Consumables.get(), consumables_, lootboxes_, configCollection->lootboxData.Get(),
              products_, Items(), cacheCollection.Store ? cacheCollection.Store->FreeItem() : nullptr,
              player ? player->Tier() : 1);
}

// The result is ignored, so the store is built and the loading label hidden even when loading
// failed.
void StoreViewController::HandleProductsLoaded(bool) { BuildView(); }

void StoreViewController::HandleDirectPurchase(const std::string& productId) {
  StoreView* view = TView();
  if (!view || !requestors_.Purchase) return;
  // Raised before the request goes out. If the answer came at once and the blocker were raised
  // afterwards, it would stay up. Both callbacks lower it again.
  view->SetInputBlockerVisible(true);
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The id is copied into the callbacks, since the reference passed in may not last until the
  // answer.
  requestors_.Purchase->DirectPurchase(
      productId,
      [weak, productId] {
        auto self = LockStore(weak);
        StoreView* v = self ? self->TView() : nullptr;
        if (!v) return;
        // Success only shows feedback here. The owned amount is refreshed separately, through
        // HandleInventoryCacheChanged.
        v->SetInputBlockerVisible(false);
        v->ShowPurchaseFeedback(productId, true);
      },
      [weak, productId](const std::string& code, const MetagameMetadata&) {
        auto self = LockStore(weak);
        StoreView* v = self ? self->TView() : nullptr;
        if (!v) return;
        v->SetInputBlockerVisible(false);
        v->ShowPurchaseFeedback(productId, false);
        // Only the lack of currency has its own message; every other code shows the general
        // failure.
        self->PresentResult(code == NotEnoughCurrencyCode ? "notEnoughCurrency" : "purchaseFailed");
      });
}

// Follows the same steps as HandleDirectPurchase, with the fixed free item id for the feedback
// because the event brings none.
void StoreViewController::HandleFreeItemClaim() {
  StoreView* view = TView();
  if (!view || !requestors_.FreeItem) return;
  view->SetInputBlockerVisible(true);
  std::weak_ptr<ViewController> weak = weak_from_this();
  requestors_.FreeItem->Claim(
      [weak] {
        auto self = LockStore(weak);
        StoreView* v = self ? self->TView() : nullptr;
        if (!v) return;
        v->SetInputBlockerVisible(false);
        v->ShowPurchaseFeedback(FreeItemCell::FreeItemProductId, true);
      },
      [weak](const std::string&, const MetagameMetadata&) {
        auto self = LockStore(weak);
        StoreView* v = self ? self->TView() : nullptr;
        if (!v) return;
        v->SetInputBlockerVisible(false);
        v->ShowPurchaseFeedback(FreeItemCell::FreeItemProductId, false);
        // The error code is not looked at; each failed claim gives the same message.
        self->PresentResult("freeItemClaimError");
      });
}

// Opens a popup for the chest instead of buying it directly, so no request is sent and no blocker
// raised here. A click while such a popup is on screen is dropped, which prevents a second one on
// top.
void StoreViewController::HandleLootboxClick(const std::string& productId) {
  if (LootboxPopupOnScreen()) return;
  const LootboxQuality* quality = nullptr;
  try {
    quality = &LootboxUtils::QualityFromProductId(productId);
  } catch (const std::invalid_argument&) {
    Logger::Error("[StoreViewController] The product {0} names no lootbox quality", productId);
    return;
  }
  ViewControllerPtr popup = vcFactory->CreateLootboxPopupViewController();
  if (!popup) return;
  // The quality is handed over before the popup is presented.
  if (auto* lootboxPopup = dynamic_cast<ILootboxPopupViewController*>(popup.get()))
    lootboxPopup->SetupPurchase(*quality);
  PresentViewController(popup);
}

// Takes a localization key, not finished text. If the factory returns no popup, nothing is shown.
void StoreViewController::PresentResult(const std::string& messageKey) {
  if (auto popup = vcFactory->CreatePurchaseResultPopup(LocalizationService::Localize(messageKey)))
    PresentViewController(popup);
}

// A cache without a free item leaves the cell as it was. Before the view is built there is no cell
// to update, and BuildView reads the current free item itself.
void StoreViewController::HandleCacheChanged(const IMetagameStoreCache& cache) {
  StoreView* view = TView();
  const MetagameFreeItem* freeItem = cache.FreeItem();
  if (view && freeItem) view->UpdateFreeItem(*freeItem);
}

// The items go along because the view's cells know only product ids, and the items tell which
// consumable each product grants.
void StoreViewController::HandleInventoryCacheChanged(const IMetagameConsumablesCache& cache) {
  if (StoreView* view = TView()) view->UpdateConsumables(cache, Items());
}

}  // namespace cv
