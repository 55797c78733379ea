/*
 * Keeps the focus of a customisation tab and redraws everything that depends on it, once for
 * decals and once for paint jobs. The constructor fixes the order of the items, and currentIndex
 * then addresses both that list and the cards SetupItemsList builds from it, so the two must stay
 * parallel. A change of focus stores the index first and then runs SetupItem for the preview and
 * panel and RefreshCardsState for the cards. Select, Unselect and Purchase act on the item in
 * focus. The equipped-slot row belongs to the view and is shared by both tabs, so each tab
 * rebuilds it when opened.
 */
#include "menus/customisation/customization_actions.h"

#include <algorithm>

#include "platform/scene/game_object.h"

namespace cv {
namespace {

// Without a player cache the tier falls back to 1, which then sets the price shown.
std::int32_t PlayerTier(const MetagameCacheCollection& caches) { return caches.Player ? caches.Player->Tier() : 1; }

// Returns the position of the first item with this id, or -1 when there is none; callers test for
// a negative result before using it as an index.
template <typename T>
int IndexOf(const std::vector<T>& items, const std::string& id) {
  auto it = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.Id == id; });
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

}  // namespace

// Decals

DecalActions::DecalActions(CustomizationContext context, const DecalCollection* decals)
    : c_(std::move(context)), decalCollection(decals) {
  if (c_.configs) orderedDecals = c_.configs->decalData.DecalItems();
  // Sorts by ascending rarity and keeps the configured order among equals: rarities 2, 1, 2 become
  // 1, 2, 2 with the two 2s in their original order. Sorting again after the cards exist would
  // break the match between card and item.
  std::stable_sort(orderedDecals.begin(), orderedDecals.end(),
                   [](const DecalConfig& a, const DecalConfig& b) { return a.Rarity < b.Rarity; });
}

// Null when the index is outside the list, which includes index 0 on an empty list. The pointer
// aims into orderedDecals, so it is valid only while that list is unchanged.
const DecalConfig* DecalActions::Current() const {
  if (currentIndex < 0 || currentIndex >= static_cast<int>(orderedDecals.size())) return nullptr;
  return &orderedDecals[static_cast<std::size_t>(currentIndex)];
}

const MetagameDecal* DecalActions::Owned(const std::string& id) const {
  return c_.caches.Decals ? c_.caches.Decals->GetDecalById(id) : nullptr;
}

std::vector<std::string> DecalActions::ActiveDecals() const {
  return c_.caches.Decals ? c_.caches.Decals->GetSelectedAndActiveDecals(c_.aircraft.Id) : std::vector<std::string>{};
}

std::int32_t DecalActions::MaxEquipped() const { return c_.configs ? c_.configs->decalData.MaxEquipped() : 0; }

void DecalActions::SetupItemsList() {
  CustomizationView* view = c_.view;
  // The cards are built once. Later changes go through RefreshCardsState, and a second call
  // returns here instead of adding duplicates.
  if (!view || !decalItemsCompList.empty()) return;
  std::weak_ptr<DecalActions*> weak = self_;
  for (std::size_t i = 0; i < orderedDecals.size(); ++i) {
    const DecalConfig& config = orderedDecals[i];
    DecalItem* card = view->AddDecalCard();
    if (!card) return;
    card->gameObject()->SetName(config.Id);
    // Removing the key before adding it leaves a single click handler of this strategy on the
    // card.
    card->ItemSelected.Remove(EventKey{this, "ItemClicked"});
    card->ItemSelected.Add(EventKey{this, "ItemClicked"}, [weak](const std::string& id) {
      if (auto self = weak.lock()) (*self)->ItemClicked(id);
    });
    const MetagameDecal* owned = Owned(config.Id);
    const Decal* art = decalCollection ? decalCollection->GetById(config.Id) : nullptr;
    // An item that is not owned gets the minimum date as its expiry and counts as not applied.
    card->SetupDecalItem(config.Id, config.GetNameLocalized(), config.AttributesIncrement,
                         static_cast<int>(i) == currentIndex, false, owned ? owned->ExpiresAt : DateTime::MinValue(),
                         owned && owned->IsApplied(c_.aircraft.Id), owned != nullptr, art ? art->icon : nullptr);
    decalItemsCompList.emplace_back(card);
    decalItemsRectList.push_back(card->Rect());
  }
  // The strip is set up after the loop because it needs the rectangles of all the cards and the
  // index to start on.
  if (view->decalScrollView) view->decalScrollView->SetUp(decalItemsRectList, currentIndex);
}

void DecalActions::SetupItem() {
  const DecalConfig* config = Current();
  if (!c_.view) return;
  if (!config) return c_.view->HideActionButton();
  const MetagameDecal* owned = Owned(config->Id);
  const bool equipped = owned && owned->Selected;
  const bool applied = owned && owned->IsApplied(c_.aircraft.Id);
  // The preview starts from the decals active on this aircraft and works on a copy, so trying an
  // item on changes nothing in the cache.
  std::vector<std::string> preview = ActiveDecals();
  // An item not yet selected is tried on: it takes a free place, or replaces the one in the last
  // allowed place. With a maximum of 3, active a, b and focus d give a, b, d; active a, b, c and
  // focus d also give a, b, d. With a maximum of 0 nothing is added.
  if (!(owned && equipped)) {
    const auto max = static_cast<std::size_t>(std::max(MaxEquipped(), 0));
    if (preview.size() < max)
      preview.push_back(config->Id);
    else if (max > 0)
      preview[max - 1] = config->Id;
  }
  if (c_.changeCustomizationCallback) {
    std::vector<const Decal*> decals = decalCollection ? decalCollection->BuildListByIds(preview)
                                                       : std::vector<const Decal*>{};
    // The stored paint job goes along so that the preview shows decals and paint together.
    c_.changeCustomizationCallback(decals, currentPaintJob);
  }
  c_.view->SetupDecalPanel(*config, owned != nullptr, equipped, applied, PlayerTier(c_.caches));
}

void DecalActions::RefreshCardsState() {
  // Bounded by both sizes, because building the cards stops early if the view returns no card.
  for (std::size_t i = 0; i < decalItemsCompList.size() && i < orderedDecals.size(); ++i) {
    DecalItem* card = decalItemsCompList[i].Get();
    if (!card) continue;
    const MetagameDecal* owned = Owned(orderedDecals[i].Id);
    card->RefreshDecalItem(false, static_cast<int>(i) == currentIndex, owned != nullptr,
                           owned && owned->IsApplied(c_.aircraft.Id), false,
                           owned ? owned->ExpiresAt : DateTime::MinValue());
  }
}

void DecalActions::SetupSelectedItems() {
  CustomizationView* view = c_.view;
  if (!view) return;
  // The row is rebuilt from nothing each time, so slots from the other tab or an earlier state do
  // not stay behind.
  view->ClearSelectedSlots();
  const std::vector<std::string> active = ActiveDecals();
  // One slot per allowed decal: with a maximum of 3 and one active decal, the first slot is filled
  // and two are empty. Active decals beyond the maximum get no slot.
  for (std::int32_t k = 0; k < MaxEquipped(); ++k) {
    SelectedCustomizationSlotView* slot = view->AddSlot();
    if (!slot) return;
    if (static_cast<std::size_t>(k) < active.size())
      SetSelectedDecalItemActiveState(slot, active[static_cast<std::size_t>(k)]);
    else
      slot->SetEmpty();
  }
}

void DecalActions::SetSelectedDecalItemActiveState(SelectedCustomizationSlotView* slot, const std::string& decalId) {
  const Decal* art = decalCollection ? decalCollection->GetById(decalId) : nullptr;
  slot->SetDecal(art ? art->icon : nullptr);
  std::weak_ptr<DecalActions*> weak = self_;
  // A later rebuild of the row destroys the slot, so the handler keeps a checked reference to it
  // and its own copy of the id.
  Ref<SelectedCustomizationSlotView> ref = slot;
  slot->OnSlotClicked.Add([weak, ref, decalId] {
    auto self = weak.lock();
    if (!self || !ref) return;
    if ((*self)->c_.view) (*self)->c_.view->HideSelectedSlotsState();
    (*self)->ItemClicked(decalId);
    // Marked after the other slots were cleared, so just one stays highlighted. ItemClicked
    // returns early when the decal is already in focus, and the mark is still set.
    ref->SetSelectedState(true);
  });
  slot->OnRemoveClicked.Add([weak, decalId] {
    auto self = weak.lock();
    if (!self) return;
    if ((*self)->c_.view) (*self)->c_.view->HideSelectedSlotsState();
    if ((*self)->c_.requestors.Decal) (*self)->c_.requestors.Decal->UnselectDecal(decalId, {}, {});
  });
}

void DecalActions::ItemClicked(const std::string& itemId) {
  const int index = IndexOf(orderedDecals, itemId);
  // Unknown ids and the item already in focus are ignored, which also ends a call that comes back
  // with the same index.
  if (index < 0 || index == currentIndex) return;
  currentIndex = index;
  SetupItem();
  RefreshCardsState();
  // A click can land on a card away from the strip's current position, so the strip is moved to
  // it. ItemSelected makes the same change of focus but leaves the strip alone.
  if (c_.view && c_.view->decalScrollView) c_.view->decalScrollView->SelectedOnClick(currentIndex);
}

void DecalActions::ItemSelected(int index) {
  if (index < 0 || index >= static_cast<int>(orderedDecals.size()) || index == currentIndex) return;
  currentIndex = index;
  SetupItem();
  RefreshCardsState();
}

// Puts the focus on the first active decal, or on the first item when none is active. Coming from
// index 4 with an active decal at 2, ItemClicked moves the focus and the strip to 2. With none
// active, the index ends at 0, and the block below refreshes the cards and scrolls back.
void DecalActions::HandleTabClick() {
  const int before = currentIndex;
  currentIndex = 0;
  const std::vector<std::string> active = ActiveDecals();
  if (!active.empty()) ItemClicked(active.front());
  // The cards and the strip follow the focus back to the start.
  if (currentIndex != before) {
    RefreshCardsState();
    if (c_.view && c_.view->decalScrollView && currentIndex == 0) c_.view->decalScrollView->SelectedOnClick(0);
  }
  // Runs even when the focus did not move, since ItemClicked may have returned early and the panel
  // and preview still have to be drawn for this tab.
  SetupItem();
  SetupSelectedItems();
  if (c_.selectedCallback) c_.selectedCallback();
}

// Redraws around the same focus: currentIndex, the item order and the card objects are kept, and
// only what depends on ownership or selection changes.
void DecalActions::OnCacheUpdated() {
  SetupItem();
  RefreshCardsState();
  SetupSelectedItems();
}

void DecalActions::Select(const std::function<void()>& onNotAllowed) {
  const DecalConfig* config = Current();
  if (!config) return;
  // When the cache disallows another selection on this aircraft, the caller is told and no request
  // is sent. Without a decal cache this check is skipped.
  if (c_.caches.Decals && !c_.caches.Decals->IsSelectDecalsAllowed(c_.aircraft.Id)) {
    if (onNotAllowed) onNotAllowed();
    return;
  }
  if (c_.requestors.Decal) c_.requestors.Decal->SelectDecal(config->Id, {}, {});
}

void DecalActions::Unselect() {
  const DecalConfig* config = Current();
  if (config && c_.requestors.Decal) c_.requestors.Decal->UnselectDecal(config->Id, {}, {});
}

void DecalActions::Purchase(const PurchaseRequest& purchaseRequest, RequestorFailure onFailure) {
  const DecalConfig* config = Current();
  if (!config || !purchaseRequest) return;
  auto purchase = c_.requestors.Purchase;
  purchaseRequest(config->GetNameLocalized(), config->PurchaseInfo,
                  [purchase, id = config->Id, onFailure = std::move(onFailure)] {
                    if (purchase) purchase->PurchaseDecal(id, {}, onFailure);
                  });
}

// Paint jobs

PaintJobActions::PaintJobActions(CustomizationContext context, const PaintJobCollection* paintJobs)
    : c_(std::move(context)), paintJobCollection(paintJobs) {
  LoadPaintJobs();
}

void PaintJobActions::LoadPaintJobs() {
  // Clearing first lets the list be loaded again without duplicates. Without configs it stays
  // empty, and Current then returns null.
  orderedPaintJobs.clear();
  if (!c_.configs) return;
  const PaintJobData& data = c_.configs->paintJobData;
  for (const PatternConfig& pattern : data.Patterns()) orderedPaintJobs.push_back(pattern);
  for (const SkinConfig& skin : data.GetSkinsByAircraftId(c_.aircraft.Id))
    orderedPaintJobs.push_back(static_cast<const PaintJobConfig&>(skin));
  // Patterns of tier 1 and 5 with skins of tier 1 and 3 come out as pattern 1, skin 1, skin 3,
  // pattern 5.
  std::stable_sort(orderedPaintJobs.begin(), orderedPaintJobs.end(),
                   [](const PaintJobConfig& a, const PaintJobConfig& b) { return a.TierToUnlock < b.TierToUnlock; });
}

const PaintJobConfig* PaintJobActions::Current() const {
  if (currentIndex < 0 || currentIndex >= static_cast<int>(orderedPaintJobs.size())) return nullptr;
  return &orderedPaintJobs[static_cast<std::size_t>(currentIndex)];
}

const MetagamePaintJob* PaintJobActions::Owned(const std::string& id) const {
  return c_.caches.PaintJobs ? c_.caches.PaintJobs->GetPaintJobByIdAndAircraftId(id, c_.aircraft.Id) : nullptr;
}

void PaintJobActions::SetupItemsList() {
  CustomizationView* view = c_.view;
  if (!view || !paintJobItemsCompList.empty()) return;
  std::weak_ptr<PaintJobActions*> weak = self_;
  for (std::size_t i = 0; i < orderedPaintJobs.size(); ++i) {
    const PaintJobConfig& config = orderedPaintJobs[i];
    AircraftItem* card = view->AddPaintJobCard();
    if (!card) return;
    card->gameObject()->SetName(config.Id);
    card->ItemSelected.Remove(EventKey{this, "ItemClicked"});
    card->ItemSelected.Add(EventKey{this, "ItemClicked"}, [weak](const std::string& id) {
      if (auto self = weak.lock()) (*self)->ItemClicked(id);
    });
    const MetagamePaintJob* owned = Owned(config.Id);
    card->SetupPaintJobItem(config.Id, config.TierToUnlock, config.GetNameLocalized(),
                            static_cast<int>(i) == currentIndex, false, owned && owned->IsApplied(c_.aircraft.Id),
                            owned != nullptr,
                            paintJobCollection ? paintJobCollection->GetPaintJobSpriteById(config.Id) : nullptr);
    paintJobItemsCompList.emplace_back(card);
    paintJobItemsRectList.push_back(card->Rect());
  }
  if (view->paintJobsScrollView) view->paintJobsScrollView->SetUp(paintJobItemsRectList, currentIndex);
}

void PaintJobActions::SetupItem() {
  const PaintJobConfig* config = Current();
  if (!c_.view) return;
  if (!config) return c_.view->HideActionButton();
  const MetagamePaintJob* owned = Owned(config->Id);
  const bool equipped = owned && owned->Selected;
  // A single paint job replaces the current one, so no places are counted here; the stored decals
  // go along unchanged.
  if (c_.changeCustomizationCallback)
    c_.changeCustomizationCallback(currentDecals,
                                   paintJobCollection ? paintJobCollection->GetPaintJobSpriteById(config->Id) : nullptr);
  c_.view->SetupPaintJobsPanel(*config, owned != nullptr, equipped, PlayerTier(c_.caches));
}

void PaintJobActions::RefreshCardsState() {
  for (std::size_t i = 0; i < paintJobItemsCompList.size() && i < orderedPaintJobs.size(); ++i) {
    AircraftItem* card = paintJobItemsCompList[i].Get();
    if (!card) continue;
    const MetagamePaintJob* owned = Owned(orderedPaintJobs[i].Id);
    card->RefreshPaintJobItem(false, static_cast<int>(i) == currentIndex, owned != nullptr,
                              owned && owned->IsApplied(c_.aircraft.Id), false);
  }
}

void PaintJobActions::SetupSelectedItems() {
  CustomizationView* view = c_.view;
  if (!view) return;
  view->ClearSelectedSlots();
  // An aircraft has one paint job, so the row is a single slot, and it gets no click or remove
  // handlers here.
  SelectedCustomizationSlotView* slot = view->AddSlot();
  if (!slot) return;
  const MetagamePaintJob* selected =
      c_.caches.PaintJobs ? c_.caches.PaintJobs->GetSelectedPaintJobForAircraft(c_.aircraft.Id) : nullptr;
  if (selected)
    slot->SetPaintJob(paintJobCollection ? paintJobCollection->GetPaintJobSpriteById(selected->Id) : nullptr);
  else
    slot->SetEmpty();
}

void PaintJobActions::ItemClicked(const std::string& itemId) {
  const int index = IndexOf(orderedPaintJobs, itemId);
  if (index < 0 || index == currentIndex) return;
  currentIndex = index;
  SetupItem();
  RefreshCardsState();
  if (c_.view && c_.view->paintJobsScrollView) c_.view->paintJobsScrollView->SelectedOnClick(currentIndex);
}

void PaintJobActions::ItemSelected(int index) {
  if (index < 0 || index >= static_cast<int>(orderedPaintJobs.size()) || index == currentIndex) return;
  currentIndex = index;
  SetupItem();
  RefreshCardsState();
}

// Works as for decals, with the aircraft's one selected paint job in place of the first active
// decal; index 0 is used when there is none.
void PaintJobActions::HandleTabClick() {
  const int before = currentIndex;
  currentIndex = 0;
  if (c_.caches.PaintJobs)
    if (const MetagamePaintJob* selected = c_.caches.PaintJobs->GetSelectedPaintJobForAircraft(c_.aircraft.Id))
      ItemClicked(selected->Id);
  if (currentIndex != before) {
    RefreshCardsState();
    if (c_.view && c_.view->paintJobsScrollView && currentIndex == 0) c_.view->paintJobsScrollView->SelectedOnClick(0);
  }
  SetupItem();
  SetupSelectedItems();
  if (c_.selectedCallback) c_.selectedCallback();
}

void PaintJobActions::OnCacheUpdated() {
  SetupItem();
  RefreshCardsState();
  SetupSelectedItems();
}

// Choosing a paint job has no limit to check here, so the callback is not needed.
void PaintJobActions::Select(const std::function<void()>&) {
  const PaintJobConfig* config = Current();
  if (config && c_.requestors.PaintJob) c_.requestors.PaintJob->Select(config->Id, {}, {});
}

void PaintJobActions::Unselect() {
  const PaintJobConfig* config = Current();
  if (config && c_.requestors.PaintJob) c_.requestors.PaintJob->Unselect(config->Id, {}, {});
}

void PaintJobActions::Purchase(const PurchaseRequest& purchaseRequest, RequestorFailure onFailure) {
  const PaintJobConfig* config = Current();
  if (!config || !purchaseRequest) return;
  auto purchase = c_.requestors.Purchase;
  purchaseRequest(config->GetNameLocalized(), config->PurchaseInfo,
                  [purchase, id = config->Id, onFailure = std::move(onFailure)] {
                    // Uses only captured copies, so neither a later change of focus nor the end of
                    // this object affects the purchase.
                    if (purchase) purchase->PurchasePaintJob(id, {}, onFailure);
                  });
}

}  // namespace cv
