#pragma once
// The hangar's lootbox shelf: one slot per held lootbox, in the lootbox
// cache's order, each showing its box model and a visor by delivery state;
// boxes beyond the slots are not shown. In the overview (the main menu) the
// whole shelf is one clickable object; in close-up (the lootbox inventory
// screen) its collider is off, so rays reach the slots' own colliders, and
// the slots run their countdowns.
#include <functional>
#include <vector>

#include "app/model/metagame_caches.h"
#include "hangar/scene/lootbox_slot.h"

namespace cv {

class LootboxCollection;

class LootboxInventory final : public Component {
 public:
  struct SlotClickHandler {
    int Index = 0;
    std::function<void(int)> action;
    EventToken token = 0;
    void OnClick() const { action(Index); }
  };

  Ref<ClickableObject> clickHandler;
  std::vector<Ref<LootboxSlot>> slots;
  Event<int> SlotClicked;

  void Inject(const MetagameCacheCollection& cacheCollection, LootboxCollection* lootboxCollection);
  void OnCacheUpdated(const IMetagameLootboxCache& lootboxCache);
  void UpdateLootboxSlots(const std::vector<MetagameLootbox>& lootboxes);

  Event<>& Clicked();
  void OnSlotClicked(int index) { SlotClicked.Raise(index); }

  void SetupOverview() { Setup(false); }
  void SetupCloseUp() { Setup(true); }
  void Setup(bool closeUp);

  void SubscribeToSlots();
  void UnsubscribeFromSlots();

 protected:
  void Awake() override;
  void Start() override { SubscribeToSlots(); }
  void OnDestroy() override;

 private:
  MetagameCacheCollection cacheCollection_;
  LootboxCollection* lootboxCollection_ = nullptr;
  std::vector<SlotClickHandler> slotClickHandlers_;
  EventToken cacheToken_ = 0;
  bool injected_ = false;
  Event<> noClicks_;
};

}  // namespace cv
