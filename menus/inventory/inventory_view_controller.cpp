/*
 * Runs the popup between the view and the consumables cache. A tap on a strip slot goes through
 * ShowCategory, which picks the item in focus, rebuilds the grid and fills in the details; a tap
 * on a grid cell only moves the focus. Select and remove edit the cache, and UpdateLoadouts
 * redraws the strips when the cache calls its observer. The focus is shared state, held in
 * selectedItemId_ and selectedLoadoutIndex_, and decides which marks are drawn. Present connects
 * all handlers and Dismiss takes them off again.
 */
#include "menus/inventory/inventory_view_controller.h"

#include <algorithm>

#include "shell/log/logger.h"
#include "hangar/loadout/consumable_caps.h"
#include "metagame/cache/metagame_consumables_cache.h"

namespace cv {

// The cast reads the member caches_, not the parameter, which has already been moved from by then.
// This relies on caches_ being declared before consumables_ in the class.
InventoryViewController::InventoryViewController(const InventoryView* viewTemplate,
                                                 MetagameCacheCollection cacheCollection,
                                                 const RemoteConfigCollection* configCollection,
                                                 MetagameRequestorCollection requestors,
                                                 const ConsumableCollection* consumableCollection)
    : ViewControllerImplementation(viewTemplate),
      caches_(std::move(cacheCollection)),
      consumables_(std::dynamic_pointer_cast<MetagameConsumablesCache>(caches_.Consumables)),
      configs_(configCollection),
      requestors_(std::move(requestors)),
      catalogue_(consumableCollection) {
  // Construction goes on without the cache, so the methods that use consumables_ test it first and
  // fall back to nothing owned, empty loadouts and no selection.
  if (!consumables_) Logger::Error("[InventoryViewController] No consumables cache");
}

// Gathers what differs between the categories so the other methods can be written once. The view
// must exist, as it is dereferenced unchecked. A type that is neither missile nor countermeasure
// is treated as an enhancement, and the returned type says so; callers that store the type should
// take it from the result.
InventoryViewController::Category InventoryViewController::CategoryOf(ConsumableType type) const {
  InventoryView* view = TView();
  static const std::vector<std::string> none;
  // Points at the list the cache returns by reference, without copying it. With no cache it points
  // at a static empty list, so the loadout pointer is never null and outlives this call.
  auto loadout = [this](auto member) -> const std::vector<std::string>* {
    return consumables_ ? &((*consumables_).*member)() : &none;
  };
  switch (type) {
    case ConsumableType::Missile:
      return {type, view->missilesLoadout, loadout(&MetagameConsumablesCache::MissileLoadout),
              &InventoryView::ShowMissiles};
    case ConsumableType::Countermeasure:
      return {type, view->countermeasuresLoadout, loadout(&MetagameConsumablesCache::CountermeasureLoadout),
              &InventoryView::ShowCountermeasures};
    default:
      return {ConsumableType::Enhancement, view->enhancementsLoadout,
              loadout(&MetagameConsumablesCache::EnhancementLoadout), &InventoryView::ShowEnhancements};
  }
}

std::int32_t InventoryViewController::Cap(ConsumableType type, const std::string& itemId) const {
  return ConsumableCaps::MaxPerMatch(configs_, type, itemId);
}

std::int32_t InventoryViewController::Owned(const std::string& itemId) const {
  return consumables_ ? consumables_->GetAmount(itemId) : 0;
}

// Without a cache, or for an unknown type, the answer is full, which keeps the view from offering
// Select where nothing could be added.
bool InventoryViewController::IsLoadoutCompletedByConsumableType(ConsumableType type) const {
  if (!consumables_) return true;
  switch (type) {
    case ConsumableType::Missile: return consumables_->IsMissilesLoadoutFull();
    case ConsumableType::Countermeasure: return consumables_->IsCountermeasuresLoadoutFull();
    case ConsumableType::Enhancement: return consumables_->IsEnhancementsLoadoutFull();
    default: return true;
  }
}

void InventoryViewController::ShowMissiles(int loadoutIndex) { ShowCategory(ConsumableType::Missile, loadoutIndex); }
void InventoryViewController::ShowCountermeasures(int loadoutIndex) {
  ShowCategory(ConsumableType::Countermeasure, loadoutIndex);
}
void InventoryViewController::ShowEnhancements(int loadoutIndex) {
  ShowCategory(ConsumableType::Enhancement, loadoutIndex);
}

void InventoryViewController::ShowCategory(ConsumableType type, int loadoutIndex) {
  if (!TView() || !catalogue_) return;
  const Category category = CategoryOf(type);
  currentSelectionConsumableType_ = category.type;
  // An index outside the loadout falls back to 0: with two items equipped, a tap on slot 3 focuses
  // slot 0. For an empty loadout 0 is out of range as well, which is why the next statement tests
  // the size again.
  if (loadoutIndex < 0 || static_cast<std::size_t>(loadoutIndex) >= category.loadout->size()) loadoutIndex = 0;
  const std::string itemId =
      static_cast<std::size_t>(loadoutIndex) < category.loadout->size() ? (*category.loadout)[loadoutIndex] : "";
  // An empty slot of an empty loadout still builds the grid (nothing is in focus at first).
  if (!itemId.empty() && itemId == selectedItemId_) return;
  // Reached with an empty itemId when the loadout is empty; ShowConsumables then picks the
  // category's first consumable.
  ShowConsumables(catalogue_->GetConsumableListByType(category.type), itemId, category);
  selectedLoadoutIndex_ = loadoutIndex;
  // Comes after ShowConsumables, which clears the marks of the other two strips but leaves those
  // of the active one to this call.
  if (category.strip) category.strip->SelectItem(loadoutIndex);
  OnUpdateView.Raise();
}

// itemId is taken by value because an empty one is replaced by the first consumable's id. If the
// catalogue does not know the id, it is still remembered as selected, but the details are cleared.
void InventoryViewController::ShowConsumables(const std::vector<Consumable>& consumables, std::string itemId,
                                              const Category& active) {
  InventoryView* view = TView();
  if (itemId.empty() && !consumables.empty()) itemId = consumables.front().id;
  const Consumable* entry = catalogue_->GetById(itemId);
  selectedItemId_ = entry ? entry->id : itemId;
  (view->*active.showTitle)();
  // selectedItemId_ must be set before this call, as each new cell compares its item with it to
  // decide whether to show the mark.
  AddInventoryViews(consumables);
  // A category without consumables shows an empty grid and no details.
  if (entry)
    view->SelectItem(entry, std::min(Owned(entry->id), Cap(active.type, entry->id)),
                     consumables_ && consumables_->IsItemAlreadySelected(entry->id),
                     IsLoadoutCompletedByConsumableType(active.type));
  else
    view->SelectItem(nullptr, 0, false, false);
  // One strip stays at full opacity and the others are dimmed and unmarked, so only the category
  // in the grid looks active. Strips are matched by pointer, and missing ones are skipped.
  for (LoadoutView* strip : {view->missilesLoadout.Get(), view->countermeasuresLoadout.Get(),
                             view->enhancementsLoadout.Get()}) {
    if (!strip) continue;
    if (strip == active.strip) {
      strip->SetViewAlpha(ActiveAlpha);
    } else {
      strip->UnselectItems();
      strip->SetViewAlpha(InactiveAlpha);
    }
  }
}

// Replaces the grid's content: old cells go first, and the layout runs last, once all new cells
// exist.
void InventoryViewController::AddInventoryViews(const std::vector<Consumable>& items) {
  InventoryView* view = TView();
  view->ClearItems();
  // The list holds plain pointers to the cells that were just sent for destruction, so it has to
  // be emptied together with the grid.
  inventorySlots_.clear();
  // Cells keep their click handlers for as long as they exist, which may be longer than this
  // controller. A weak pointer lets a late click do nothing, and it does not keep the controller
  // alive.
  std::weak_ptr<ViewController> weak = weak_from_this();
  for (const Consumable& item : items) {
    const std::int32_t owned = Owned(item.id);
    LoadoutSlotView* cell = view->AddGridCell(item);
    if (!cell) continue;
    // Compares with 0 rather than testing for a positive amount, because a negative amount means
    // unlimited and must not be dimmed.
    cell->SetAlpha(owned != 0 ? ActiveAlpha : InactiveAlpha);
    cell->SetConsumable(item, owned, "");
    cell->ShowRemove(false);
    Ref<LoadoutSlotView> cellRef(cell);
    cell->OnSlotClicked.Add([weak, item, cellRef] {
      if (auto self = std::static_pointer_cast<InventoryViewController>(weak.lock()))
        self->OnInventoryItemClicked(item, cellRef.Get());
    });
    cell->ShowSelectedFeedback(item.id == selectedItemId_);
    inventorySlots_.emplace_back(item, cell);
  }
  view->LayoutGrid();
}

// Moves the focus without rebuilding the grid, so the cells and their handlers survive the click
// that is being handled. The old marks are cleared before the clicked cell gets its own.
void InventoryViewController::OnInventoryItemClicked(const Consumable& item, LoadoutSlotView* cell) {
  InventoryView* view = TView();
  if (!view || !consumables_) return;
  selectedItemId_ = item.id;
  const bool alreadySelected = consumables_->IsItemAlreadySelected(item.id);
  const bool full = IsLoadoutCompletedByConsumableType(item.type);
  view->UnselectAllOnInventory();
  view->SelectItem(&item, Owned(item.id), alreadySelected, full);
  if (!alreadySelected && !full) {
    const Category category = CategoryOf(item.type);
    if (category.strip) {
      category.strip->UnselectItems();
      // Loadouts fill from the front, so the size is also the index of the next free slot: with
      // two items equipped, slot 2 is marked as the place the item would go. The bounds test
      // covers strips that have fewer slots.
      const std::size_t next = category.loadout->size();
      if (next < category.strip->Slots().size() && category.strip->Slots()[next])
        category.strip->Slots()[next]->ShowSelectedFeedback(true);
    }
  }
  if (cell) cell->ShowSelectedFeedback(true);
  OnUpdateView.Raise();
}

// Adds the item in focus to its own category's loadout. Nothing happens if the catalogue has no
// entry for it, for instance before anything has been focused.
void InventoryViewController::HandleSelectItem() {
  if (!consumables_ || !catalogue_) return;
  const Consumable* entry = catalogue_->GetById(selectedItemId_);
  if (!entry) return;
  const Category category = CategoryOf(entry->type);
  // Usually the first position after the equipped items: with two equipped and slot 0 in focus,
  // the result is 2, so the item there is not the target.
  const int index = std::max(selectedLoadoutIndex_, static_cast<int>(category.loadout->size()));
  // Stored before the cache is edited, so a redraw set off by the edit would compare against the
  // new slot and not the old one.
  selectedLoadoutIndex_ = index;
  const auto slot = static_cast<std::size_t>(index);
  switch (category.type) {
    case ConsumableType::Missile: consumables_->AddMissileToLoadout(entry->id, slot); break;
    case ConsumableType::Countermeasure: consumables_->AddCountermeasureToLoadout(entry->id, slot); break;
    default: consumables_->AddEnhancementToLoadout(entry->id, slot); break;
  }
  if (category.strip) category.strip->UnselectItems();
  // Asks the cache again after the edit, so the buttons follow the new state: the item now counts
  // as selected, or the loadout has become full.
  TView()->SelectItem(entry, Owned(entry->id), consumables_->IsItemAlreadySelected(entry->id),
                      IsLoadoutCompletedByConsumableType(category.type));
}

// A negative index must be stopped before the cast, which would turn -1 into the largest
// std::size_t value. The same holds for the two handlers below.
void InventoryViewController::HandleMissilesItemRemoveClicked(int index) {
  if (consumables_ && index >= 0) consumables_->RemoveMissileFromLoadout(static_cast<std::size_t>(index));
}
void InventoryViewController::HandleCountermeasureItemRemoveClicked(int index) {
  if (consumables_ && index >= 0) consumables_->RemoveCountermeasureFromLoadout(static_cast<std::size_t>(index));
}
void InventoryViewController::HandleEnhancementItemRemoveClicked(int index) {
  if (consumables_ && index >= 0) consumables_->RemoveEnhancementFromLoadout(static_cast<std::size_t>(index));
}

// Redraws all three strips, whichever category is in focus. Amounts come from the cache passed in,
// while the item ids come from consumables_ by way of CategoryOf.
void InventoryViewController::UpdateLoadouts(const IMetagameConsumablesCache& cache) {
  if (!TView() || !catalogue_) return;
  for (ConsumableType type : {ConsumableType::Missile, ConsumableType::Countermeasure, ConsumableType::Enhancement}) {
    const Category category = CategoryOf(type);
    if (!category.strip) continue;
    // Emptying first means that a slot past the end of the loadout, or one whose id the catalogue
    // does not know, ends up blank instead of keeping its previous item.
    category.strip->SetAllEmpty();
    const auto& slots = category.strip->Slots();
    for (std::size_t i = 0; i < category.loadout->size() && i < slots.size(); ++i) {
      const std::string& id = (*category.loadout)[i];
      const Consumable* entry = catalogue_->GetById(id);
      if (!entry || !slots[i]) continue;
      // The amount shown is limited to what one match allows: 7 owned with a cap of 4 reads 4. A
      // negative, unlimited amount stays negative through the min.
      slots[i]->SetConsumable(*entry, std::min(cache.GetAmount(id), Cap(type, id)), "");
      slots[i]->ShowSelectedFeedback(id == selectedItemId_ && static_cast<int>(i) == selectedLoadoutIndex_);
    }
  }
}

// Makes the connections that Dismiss undoes. viewTokens_ keeps the OnClose token first and the
// OnSelect token second, and Dismiss removes them by that position.
void InventoryViewController::Present() {
  InventoryView* view = TView();
  if (!view) return;
  viewTokens_ = {view->OnClose.Add([this] { HandleCloseView(); }), view->OnSelect.Add([this] { HandleSelectItem(); })};
  stripTokens_.clear();
  // Strips can be absent, so each is stored with its own pair of tokens, tap first and remove
  // second, and a missing one adds no entry.
  auto bind = [this](LoadoutView* strip, void (InventoryViewController::*tap)(int),
                     void (InventoryViewController::*remove)(int)) {
    if (!strip) return;
    stripTokens_.push_back({strip,
                            {strip->OnSlotClicked.Add([this, tap](int i) { (this->*tap)(i); }),
                             strip->OnSlotRemoveClicked.Add([this, remove](int i) { (this->*remove)(i); })}});
  };
  bind(view->missilesLoadout, &InventoryViewController::HandleMissilesItemClicked,
       &InventoryViewController::HandleMissilesItemRemoveClicked);
  bind(view->countermeasuresLoadout, &InventoryViewController::HandleCountermeasureItemClicked,
       &InventoryViewController::HandleCountermeasureItemRemoveClicked);
  bind(view->enhancementsLoadout, &InventoryViewController::HandleEnhancementItemClicked,
       &InventoryViewController::HandleEnhancementItemRemoveClicked);
  if (caches_.Consumables) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    cacheToken_ = caches_.Consumables->AddCacheObserverCallback(
        EventKey{this, "UpdateLoadouts"}, [weak](const IMetagameConsumablesCache& cache) {
          if (auto self = std::static_pointer_cast<InventoryViewController>(weak.lock())) self->UpdateLoadouts(cache);
        });
    // Draws the loadouts once right away; later redraws come through the observer registered
    // above.
    UpdateLoadouts(*caches_.Consumables);
  }
}

// The size test and the zero token make this harmless if Present never connected anything or if it
// runs twice. The strips in stripTokens_ are used unchecked, so they must still exist at this
// point.
void InventoryViewController::Dismiss() {
  if (InventoryView* view = TView()) {
    if (viewTokens_.size() == 2) {
      view->OnClose.Remove(viewTokens_[0]);
      view->OnSelect.Remove(viewTokens_[1]);
    }
  }
  viewTokens_.clear();
  for (auto& [strip, tokens] : stripTokens_) {
    strip->OnSlotClicked.Remove(tokens.first);
    strip->OnSlotRemoveClicked.Remove(tokens.second);
  }
  stripTokens_.clear();
  // Registration went through the interface pointer, so removal does too; this also works when the
  // cast to the concrete cache failed.
  if (caches_.Consumables && cacheToken_) {
    caches_.Consumables->RemoveObserverCallback(cacheToken_);
    cacheToken_ = 0;
  }
}

}  // namespace cv
