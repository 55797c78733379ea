/*
 * Declares the popup's controller, which other screens can drive as an ILoadoutPicker: they choose
 * a category and slot, then listen to Closed. The handlers for strips, cells and buttons change
 * the focus or the cache, and read accessors expose the focus as it stands. OnUpdateView is raised
 * after a change of focus, once the accessors return the new values.
 */
#pragma once
// The consumables inventory popup: the player picks which consumables go
// into the three loadouts. It only edits the loadouts of the consumables
// cache, which stores them; the strips redraw from the cache's notification.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/model/metagame_caches.h"
#include "app/model/metagame_requestors.h"
#include "app/ui/view_controller_implementation.h"
#include "hangar/loadout/loadout_picker.h"
#include "menus/inventory/inventory_view.h"
#include "metagame/data/item_data.h"

namespace cv {

class MetagameConsumablesCache;
class RemoteConfigCollection;

class InventoryViewController : public ViewControllerImplementation<InventoryView>, public ILoadoutPicker {
 public:
  static constexpr float ActiveAlpha = 1.0f;
  // Used both for strips out of focus and for grid cells of items the player owns none of.
  static constexpr float InactiveAlpha = 0.25f;

  InventoryViewController(const InventoryView* viewTemplate, MetagameCacheCollection cacheCollection,
                          const RemoteConfigCollection* configCollection, MetagameRequestorCollection requestors,
                          const ConsumableCollection* consumableCollection);

  // Put a category in focus at a strip slot; an empty slot focuses slot 0.
  void ShowMissiles(int loadoutIndex) override;
  void ShowCountermeasures(int loadoutIndex) override;
  void ShowEnhancements(int loadoutIndex) override;
  Event<>& Closed() override { return AfterDismiss; }

  // Called by the cache's observer and once by Present; it redraws the strips only and leaves the
  // grid and the details alone.
  void UpdateLoadouts(const IMetagameConsumablesCache& cache);
  void OnInventoryItemClicked(const Consumable& item, LoadoutSlotView* cell);
  bool IsLoadoutCompletedByConsumableType(ConsumableType type) const;

  void HandleCloseView() { SelfDismiss(); }
  void HandleSelectItem();
  // Taps on a strip take the same path as a call from outside, so both follow the same rules for
  // empty slots.
  void HandleMissilesItemClicked(int index) { ShowMissiles(index); }
  void HandleCountermeasureItemClicked(int index) { ShowCountermeasures(index); }
  void HandleEnhancementItemClicked(int index) { ShowEnhancements(index); }
  void HandleMissilesItemRemoveClicked(int index);
  void HandleCountermeasureItemRemoveClicked(int index);
  void HandleEnhancementItemRemoveClicked(int index);

  Event<> OnUpdateView;
  const std::string& SelectedItemId() const { return selectedItemId_; }
  int SelectedLoadoutIndex() const { return selectedLoadoutIndex_; }
  ConsumableType CurrentSelectionConsumableType() const { return currentSelectionConsumableType_; }
  // The cell pointers are not owned and are replaced at the next change of category, so they
  // should not be kept beyond it.
  const std::vector<std::pair<Consumable, LoadoutSlotView*>>& InventorySlots() const { return inventorySlots_; }

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  // One category's strip, loadout and how to show its grid title.
  struct Category {
    ConsumableType type;
    LoadoutView* strip;
    // Never null: without a cache it points at an empty list, so callers read its size without a
    // test.
    const std::vector<std::string>* loadout;
    void (InventoryView::*showTitle)();
  };
  Category CategoryOf(ConsumableType type) const;
  void ShowCategory(ConsumableType type, int loadoutIndex);
  void ShowConsumables(const std::vector<Consumable>& consumables, std::string itemId, const Category& active);
  void AddInventoryViews(const std::vector<Consumable>& items);
  std::int32_t Cap(ConsumableType type, const std::string& itemId) const;
  std::int32_t Owned(const std::string& itemId) const;

  MetagameCacheCollection caches_;
  // The same object as caches_.Consumables under its concrete type, needed for the loadout calls;
  // null if the cache is absent or of another type. It must stay declared after caches_, from
  // which it is initialised.
  std::shared_ptr<MetagameConsumablesCache> consumables_;
  const RemoteConfigCollection* configs_;
  MetagameRequestorCollection requestors_;
  // Held as a plain pointer and not freed here, so the catalogue has to outlive the controller.
  // Methods that need it return early when it is null.
  const ConsumableCollection* catalogue_;

  std::string selectedItemId_;
  // Position in the loadout of the category last focused or added to; a tap on a grid cell changes
  // the item id but not this index.
  int selectedLoadoutIndex_ = 0;
  ConsumableType currentSelectionConsumableType_ = ConsumableType::None;
  std::vector<std::pair<Consumable, LoadoutSlotView*>> inventorySlots_;

  std::vector<EventToken> viewTokens_;
  std::vector<std::pair<LoadoutView*, std::pair<EventToken, EventToken>>> stripTokens_;
  // Zero means that no observer is registered.
  EventToken cacheToken_ = 0;
};

}  // namespace cv
