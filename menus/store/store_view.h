#pragma once
// The store's view: one horizontal row of headed groups (the free item,
// diamond and coin packs, flares, missiles, enhancements, chests), built
// once from the catalogues, then kept current by the controller's updates.
#include <map>
#include <string>
#include <vector>

#include "app/model/metagame_caches.h"
#include "app/ui/topbar/top_bar.h"
#include "menus/store/store_cells.h"
#include "metagame/data/economy_data.h"
#include "platform/core/event.h"
#include "platform/math/vector2.h"
#include "platform/render/sprite.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"

namespace cv {

class ConsumableCollection;
class IStoreProductCatalogue;
class LootboxCollection;
class LootboxData;

// One headed group of cells, laid out in a grid of `rows` rows.
class StoreCellGroup final : public Component {
 public:
  Ref<Text> header;
  Ref<GridLayoutGroup> itemsContainer;
  Vector2 cellSpacing{20.0f, 20.0f};
  // The scroll list's recycling identifier: the header text.
  std::string cellIdentifier;

  void Setup(const std::string& headerText, const std::vector<StoreCell*>& cells, int rows);
  float Width() const;
};

class StoreView final : public TopBarView {
 public:
  static constexpr float GroupSpacing = 40.0f;

  // A real-money pack and a product bought with in-game currency, paired
  // with their ids while the groups are built.
  struct IapPack {
    std::string ProductId;
    cv::Item Item;
  };
  struct DirectPurchasePack {
    std::string ProductId;
    cv::Product Product;
  };

  Ref<GameObject> inputBlocker;
  Ref<ScrollRect> scrollRect;
  Ref<RectTransform> itemsContainer;
  Ref<StoreCellGroup> groupTemplate;
  Ref<Text> loadingProductsLabel;
  Ref<CurrencyStoreCell> currencyCell;
  Ref<ConsumableStoreCell> consumableCell;
  Ref<LootboxCell> lootboxCell;
  Ref<FreeItemCell> freeItemCell;
  // Most valuable first.
  std::vector<SpritePtr> hardPackImages, softPackImages;
  Ref<GameObject> freeItemOnboardingBubble;

  const IMetagameConsumablesCache* consumableCache = nullptr;
  const ConsumableCollection* consumables = nullptr;
  const LootboxCollection* lootboxes = nullptr;
  const LootboxData* lootBoxesData = nullptr;
  const IStoreProductCatalogue* products = nullptr;
  std::vector<Ref<StoreCellGroup>> groups;
  std::map<std::string, Ref<StoreCell>> cells;
  bool isSet = false;
  bool clicked = false;
  int tier = 1;

  Event<const std::string&> OnIap, OnDirectPurchase, OnLootboxClicked;
  Event<> OnFreeItemClaim;

  std::vector<std::string> OnboardingSteps() const override { return {"ClickFreeItemStep"}; }
  FreeItemCell* FreeItemCellTemplate() const { return freeItemCell.Get(); }
  ScrollRect* ScrollArea() const { return scrollRect.Get(); }
  const ConsumableCollection* Consumables() const { return consumables; }

  // Builds every group once; a second call does nothing.
  void Setup(const IMetagameConsumablesCache* consumableCache, const ConsumableCollection* consumables,
             const LootboxCollection* lootboxes, const LootboxData* lootBoxesData, const IStoreProductCatalogue* products,
             const PurchasableItems& items, const MetagameFreeItem* freeItem, int playerTier);
  void BuildConsumableGroups(const PurchasableItems& items, const std::string& consumableKey,
                             const std::string& headerString, bool showBackground);
  void BuildLootboxGroups(const PurchasableItems& items, const std::string& lootBoxKey,
                          const std::string& headerString);

  // The scroll list's data source: one cell per group.
  int GetNumberOfCells() const { return static_cast<int>(groups.size()); }
  float GetCellViewSize(int dataIndex) const;
  StoreCellGroup* GetCellView(int dataIndex) const;
  // Places the groups side by side in the scroll list's content.
  void ReloadData();

  // The cells' click targets: one purchase click a frame.
  void OnIapClick(const std::string& productId);
  void OnDirectPurchaseClick(const std::string& productId);
  void OnFreeItemClick(const std::string& productId);
  void OnLootboxClick(const std::string& productId);

  void ShowPurchaseFeedback(const std::string& productId, bool success);
  void SetInputBlockerVisible(bool visible);
  void UpdateFreeItem(const MetagameFreeItem& freeItem);
  void UpdateConsumables(const IMetagameConsumablesCache& cache, const PurchasableItems& items);

 protected:
  void LateUpdate() override { clicked = false; }

 private:
  template <typename TCell>
  TCell* AddCell(const TCell* cellTemplate, void (StoreView::*onClick)(const std::string&));
  void AddGroup(const std::string& headerKey, const std::vector<StoreCell*>& groupCells, int rows);
  bool TakeClick();
};

void RegisterStoreViewTemplate();

}  // namespace cv
