#pragma once
// The store: consumable packs bought at once with in-game currency, the daily
// free item claimed, a chest sold through the lootbox popup. The row is
// built once, as soon as the platform store's products are known; later
// changes reach the cells through the store and consumables caches.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/model/metagame_requestors.h"
#include "app/ui/topbar/top_bar_view_controller.h"
#include "menus/store/store_view.h"

namespace cv {

class ConsumableCollection;
class IStoreProductCatalogue;
class LootboxCollection;

class StoreViewController final : public TopBarViewControllerImplementation<StoreView> {
 public:
  static constexpr const char* ScreenTitleKey = "store";
  static constexpr const char* NotEnoughCurrencyCode = "CV-CURR-000";

  StoreViewController(const StoreView* viewTemplate, ISceneWireframe& wireframe, ViewControllerFactory& factory,
                      MetagameCacheCollection caches, MetagameConfigCollection& configs, FlagCollection& flags,
                      const ConsumableCollection* consumables, const LootboxCollection* lootboxes,
                      LeagueCollection& leagues, IStoreProductCatalogue* products,
                      MetagameRequestorCollection requestors);

  void HandleDirectPurchase(const std::string& productId);
  void HandleFreeItemClaim();
  void HandleLootboxClick(const std::string& productId);
  void HandleProductsLoaded(bool success);
  void HandleCacheChanged(const IMetagameStoreCache& cache);
  void HandleInventoryCacheChanged(const IMetagameConsumablesCache& cache);

 protected:
  void Present() override;
  void Dismiss() override;
  // The store is the currency buttons' own target.
  void HandleCurrencyClick() override {}

 private:
  void BuildView();
  void PresentResult(const std::string& messageKey);
  const PurchasableItems& Items() const;

  const ConsumableCollection* consumables_;
  const LootboxCollection* lootboxes_;
  IStoreProductCatalogue* products_;
  MetagameRequestorCollection requestors_;
  std::vector<std::pair<Event<const std::string&>*, EventToken>> viewTokens_;
  EventToken freeItemToken_ = 0, productsToken_ = 0, storeToken_ = 0, consumablesToken_ = 0;
};

}  // namespace cv
