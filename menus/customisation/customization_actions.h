#pragma once
// The two tabs of the customisation screen, each a strategy over its list:
// the ordered items, their cards, the item in focus, its preview on the
// hangar aircraft, the item panel and action button, the equipped-slot row,
// and the button's select, deselect and purchase turned into requests.
// Requests pass no callbacks (but a refused purchase's): the caches change at
// once and their notifications redraw the tab.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/metagame_caches.h"
#include "app/model/metagame_config_collection.h"
#include "app/model/metagame_requestors.h"
#include "combat/data/catalogues.h"
#include "menus/customisation/customization_view.h"
#include "metagame/data/customisation_collections.h"

namespace cv {

// The preview: decals and the paint job's picture (none: no paint job).
using ChangeCustomizationCallback = std::function<void(const std::vector<const Decal*>&, SpritePtr)>;
// The purchase request: item name, price and the action that buys it.
using PurchaseRequest = std::function<void(const std::string&, const PurchaseInfo&, std::function<void()>)>;

class ICustomizationActions {
 public:
  virtual ~ICustomizationActions() = default;
  virtual void OnCacheUpdated() = 0;
  virtual void HandleTabClick() = 0;
  // `onFailure` runs when the backend refuses the purchase.
  virtual void Purchase(const PurchaseRequest& purchaseRequest, RequestorFailure onFailure) = 0;
  virtual void Select(const std::function<void()>& onNotAllowed) = 0;
  virtual void Unselect() = 0;
  virtual void ItemClicked(const std::string& itemId) = 0;
  virtual void ItemSelected(int index) = 0;
  virtual void SetupSelectedItems() = 0;
  virtual void SetupItem() = 0;
  virtual void RefreshCardsState() = 0;
  virtual void SetupItemsList() = 0;
};

// What both strategies are built with.
struct CustomizationContext {
  MetagameCacheCollection caches;
  MetagameConfigCollection* configs = nullptr;
  MetagameRequestorCollection requestors;
  CustomizationView* view = nullptr;
  Aircraft aircraft;
  ChangeCustomizationCallback changeCustomizationCallback;
  std::function<void()> selectedCallback;
};

class DecalActions final : public ICustomizationActions {
 public:
  DecalActions(CustomizationContext context, const DecalCollection* decalCollection);

  void OnCacheUpdated() override;
  void HandleTabClick() override;
  void Purchase(const PurchaseRequest& purchaseRequest, RequestorFailure onFailure) override;
  void Select(const std::function<void()>& onNotAllowed) override;
  void Unselect() override;
  void ItemClicked(const std::string& itemId) override;
  void ItemSelected(int index) override;
  void SetupSelectedItems() override;
  void SetupItem() override;
  void RefreshCardsState() override;
  void SetupItemsList() override;

  void SetSelectedDecalItemActiveState(SelectedCustomizationSlotView* slot, const std::string& decalId);
  void SetCurrentPaintJob(SpritePtr paintJob) { currentPaintJob = std::move(paintJob); }
  bool ShouldNotifyItem(const PurchaseInfo&) const { return false; }

  const std::vector<DecalConfig>& OrderedDecals() const { return orderedDecals; }
  int CurrentIndex() const { return currentIndex; }
  const std::vector<Ref<DecalItem>>& Cards() const { return decalItemsCompList; }

 private:
  const DecalConfig* Current() const;
  const MetagameDecal* Owned(const std::string& id) const;
  std::vector<std::string> ActiveDecals() const;
  std::int32_t MaxEquipped() const;

  CustomizationContext c_;
  const DecalCollection* decalCollection;
  std::vector<Ref<DecalItem>> decalItemsCompList;
  std::vector<RectTransform*> decalItemsRectList;
  std::vector<DecalConfig> orderedDecals;
  SpritePtr currentPaintJob;
  int currentIndex = 0;
  // Card and slot handlers hold it weakly: they do nothing once the strategy is gone.
  std::shared_ptr<DecalActions*> self_ = std::make_shared<DecalActions*>(this);
};

class PaintJobActions final : public ICustomizationActions {
 public:
  PaintJobActions(CustomizationContext context, const PaintJobCollection* paintJobCollection);

  void OnCacheUpdated() override;
  void HandleTabClick() override;
  void Purchase(const PurchaseRequest& purchaseRequest, RequestorFailure onFailure) override;
  void Select(const std::function<void()>& onNotAllowed) override;
  void Unselect() override;
  void ItemClicked(const std::string& itemId) override;
  void ItemSelected(int index) override;
  void SetupSelectedItems() override;
  void SetupItem() override;
  void RefreshCardsState() override;
  void SetupItemsList() override;

  // Patterns, then the aircraft's skins, ordered by tier (ties keep that order).
  void LoadPaintJobs();
  void SetCurrentDecals(std::vector<const Decal*> decals) { currentDecals = std::move(decals); }
  bool ShouldNotifyItem(const PurchaseInfo&) const { return false; }

  const std::vector<PaintJobConfig>& OrderedPaintJobs() const { return orderedPaintJobs; }
  int CurrentIndex() const { return currentIndex; }
  const std::vector<Ref<AircraftItem>>& Cards() const { return paintJobItemsCompList; }

 private:
  const PaintJobConfig* Current() const;
  // The entry for this aircraft: paint jobs are owned per aircraft.
  const MetagamePaintJob* Owned(const std::string& id) const;

  CustomizationContext c_;
  const PaintJobCollection* paintJobCollection;
  std::vector<Ref<AircraftItem>> paintJobItemsCompList;
  std::vector<RectTransform*> paintJobItemsRectList;
  std::vector<PaintJobConfig> orderedPaintJobs;
  std::vector<const Decal*> currentDecals;
  int currentIndex = 0;
  std::shared_ptr<PaintJobActions*> self_ = std::make_shared<PaintJobActions*>(this);
};

}  // namespace cv
