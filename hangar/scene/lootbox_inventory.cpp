/*
 * Keeps the shelf's slots in step with the lootbox cache and passes their clicks on as an index.
 * Inject stores the caches, observes the lootbox cache and fills the slots at once; later
 * notifications run the same update. Deliveries are read during that update but not observed, so a
 * new delivery alone leaves the visors as they are. Slot clicks are subscribed in Start and, like
 * the observer, released in OnDestroy.
 */
#include "hangar/scene/lootbox_inventory.h"

#include <algorithm>

#include "app/model/lootbox_collection.h"
#include "platform/scene/game_object.h"

namespace cv {

void LootboxInventory::Awake() {
  if (!clickHandler) clickHandler = GetComponent<ClickableObject>();
}

// Without a click handler callers get an event that is not raised, so they can subscribe without a
// null check.
Event<>& LootboxInventory::Clicked() { return clickHandler ? clickHandler->Clicked : noClicks_; }

void LootboxInventory::Inject(const MetagameCacheCollection& cacheCollection, LootboxCollection* lootboxCollection) {
  // A later Inject (the hangar loaded again) replaces the earlier caches.
  if (injected_ && cacheCollection_.Lootbox) cacheCollection_.Lootbox->RemoveObserverCallback(cacheToken_);
  // The old observer has to be removed before this assignment, as its token belongs to the old
  // cache.
  cacheCollection_ = cacheCollection;
  lootboxCollection_ = lootboxCollection;
  injected_ = true;
  if (!cacheCollection_.Lootbox) return;
  Ref<LootboxInventory> self = this;
  cacheToken_ = cacheCollection_.Lootbox->AddCacheObserverCallback(
      {this, "OnCacheUpdated"},
      [self](const IMetagameLootboxCache& cache) {
        if (self) self->OnCacheUpdated(cache);
      },
      /*addOnly=*/true);
  UpdateLootboxSlots(cacheCollection_.Lootbox->lootboxes());
}

void LootboxInventory::OnCacheUpdated(const IMetagameLootboxCache& lootboxCache) {
  UpdateLootboxSlots(lootboxCache.lootboxes());
}

// Box i goes to slot i. With five slots and three boxes, slots 3 and 4 are emptied; with six boxes
// the last is left out. A null slot is skipped and its box is not moved to the next one.
void LootboxInventory::UpdateLootboxSlots(const std::vector<MetagameLootbox>& lootboxes) {
  const std::size_t n = std::min(slots.size(), lootboxes.size());
  const auto* deliveries = cacheCollection_.PendingDeliveries.get();
  for (std::size_t i = 0; i < n; ++i) {
    LootboxSlot* slot = slots[i].Get();
    if (!slot) continue;
    const MetagameLootbox& box = lootboxes[i];
    const std::string& qualityId = box.Quality ? box.Quality->Id() : std::string();
    const Lootbox* entry = lootboxCollection_ ? lootboxCollection_->GetById(qualityId) : nullptr;

    const MetagamePendingDelivery* delivery = nullptr;
    if (deliveries) {
      auto it = deliveries->PendingDeliveries().find(box.Id);
      if (it != deliveries->PendingDeliveries().end()) delivery = &it->second;
    }
    // Cleared first, so that a slot does not go on counting for the box it held before.
    slot->DeliveryTimeRemaining = nullptr;
    if (!delivery) {
      slot->SetupVisor(LootboxSlot::State::Locked);
    } else if (delivery->IsClaimable) {
      slot->SetupVisor(LootboxSlot::State::Unlocked);
    } else {
      slot->SetupVisor(LootboxSlot::State::PendingDelivery);
      // Read at each count: the cache may move the delivery meanwhile.
      std::weak_ptr<IMetagamePendingDeliveriesCache> weak = cacheCollection_.PendingDeliveries;
      slot->DeliveryTimeRemaining = [weak, id = box.Id] {
        auto cache = weak.lock();
        if (!cache) return TimeSpan();
        auto it = cache->PendingDeliveries().find(id);
        return it == cache->PendingDeliveries().end() ? TimeSpan() : it->second.TimeRemaining();
      };
    }

    // A box missing from the catalogue still keeps the visor set above.
    if (entry) slot->SetupModel(*entry);
    else slot->SetupUnknownModel(qualityId);
  }
  for (std::size_t i = n; i < slots.size(); ++i) {
    LootboxSlot* slot = slots[i].Get();
    if (!slot) continue;
    slot->DeliveryTimeRemaining = nullptr;
    slot->SetupVisor(LootboxSlot::State::Empty);
    slot->SetupNoModel();
  }
}

// Shelf and slots take clicks in turn: one side is enabled exactly when the other is not.
void LootboxInventory::Setup(bool closeUp) {
  if (clickHandler) clickHandler->SetEnabled(!closeUp);
  for (const auto& slot : slots)
    if (slot) slot->SetEnabled(closeUp);
}

// Must be paired with UnsubscribeFromSlots: a second call without it would raise SlotClicked twice
// for a click.
void LootboxInventory::SubscribeToSlots() {
  Ref<LootboxInventory> self = this;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    SlotClickHandler handler{static_cast<int>(i), [self](int index) {
                               if (self) self->OnSlotClicked(index);
                             }};
    if (LootboxSlot* slot = slots[i].Get()) {
      // Index and action are copied into the callback because the local handler is moved into the
      // vector afterwards.
      const int index = handler.Index;
      auto action = handler.action;
      handler.token = slot->Clicked().Add([action, index] { action(index); });
    }
    slotClickHandlers_.push_back(std::move(handler));
  }
}

void LootboxInventory::UnsubscribeFromSlots() {
  // A slot may have been destroyed or the vector shortened since subscribing, so both are checked
  // before the token is used.
  for (const SlotClickHandler& handler : slotClickHandlers_) {
    const auto index = static_cast<std::size_t>(handler.Index);
    if (index < slots.size())
      if (LootboxSlot* slot = slots[index].Get()) slot->Clicked().Remove(handler.token);
  }
  slotClickHandlers_.clear();
}

void LootboxInventory::OnDestroy() {
  if (injected_ && cacheCollection_.Lootbox) cacheCollection_.Lootbox->RemoveObserverCallback(cacheToken_);
  UnsubscribeFromSlots();
}

}  // namespace cv
