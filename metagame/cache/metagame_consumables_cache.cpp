/*
 * Holds the player's consumables by item id, along with three ordered loadouts of item ids for
 * missiles, countermeasures and enhancements. Inventory entries carry a handler that passes their
 * own updates on to the cache's observers. Loadout edits go through two shared helpers, which save
 * all three lists to the player prefs before notifying. InitLoadouts() reads them back, or takes
 * the defaults, and should run before the first edit, since an edit saves whatever the lists hold
 * at that moment. The loadouts aren't checked against the inventory here.
 */
#include "metagame/cache/metagame_consumables_cache.h"

#include <algorithm>

#include "shell/log/logger.h"
#include "get_consumables.pb.h"
#include "metagame/data/item_data.h"

namespace cv {
namespace {
// Names the cache's own handler on its entries, so it can take it off again.
constexpr char kNotifyObservers[] = "NotifyObservers";
}  // namespace

const std::vector<std::string>& MetagameConsumablesCache::defaultMissilesLoadout() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<std::string> loadout{"missile_fast", "missile_strong", "missile_tracking"};
  return loadout;
}

const std::vector<std::string>& MetagameConsumablesCache::defaultCountermeasuresLoadout() {
  static const std::vector<std::string> loadout{"flare"};
  return loadout;
}

const std::vector<std::string>& MetagameConsumablesCache::defaultEnhancementsLoadout() {
  static const std::vector<std::string> loadout;
  return loadout;
}

void MetagameConsumablesCache::Wire(MetagameConsumable& consumable) {
  // The key pairs this cache with a name, which lets UpdateCache() remove exactly this handler and
  // leave those of other owners alone.
  consumable.OnUpdated.Add({this, kNotifyObservers}, [this] { NotifyObservers(); });
}

void MetagameConsumablesCache::UpdateCache(const google::protobuf::RepeatedPtrField<protos::Consumable>& consumables) {
  for (auto& [itemId, consumable] : inventory_) consumable.OnUpdated.Remove(EventKey{this, kNotifyObservers});
  inventory_.clear();
  for (const protos::Consumable& message : consumables) {
    // The first argument is the map key, the other two build the entry. For an id already present,
    // try_emplace builds nothing and returns added as false, so the earlier amount stands: 5
    // followed by 2 for the same id leaves 5.
    auto [it, added] = inventory_.try_emplace(message.itemid(), message.itemid(), message.amount());
    if (!added) {
      Logger::Error("[MetagameConsumablesCache] Consumable {itemId} is repeated; the first is kept",
                    QuotedForLog(message.itemid()));
      continue;
    }
    Wire(it->second);
  }
  NotifyObservers();
}

void MetagameConsumablesCache::Add(const MetagameConsumable& consumable) {
  auto it = inventory_.find(consumable.ItemId());
  if (it != inventory_.end()) {
    // Adds to the existing entry rather than replacing it, so its handlers remain: holding 3 and
    // adding 2 asks for an increment of 2.
    it->second.IncrementAmount(consumable.Amount());
  } else {
    // A fresh entry: the given one's own handlers stay with it.
    auto [added, _] = inventory_.try_emplace(consumable.ItemId(), consumable.ItemId(), consumable.Amount());
    Wire(added->second);
  }
  NotifyObservers();
}

void MetagameConsumablesCache::Consume(const std::map<std::string, std::int32_t>& amounts) {
  // The entries' handlers call NotifyObservers() themselves, so the whole batch is wrapped in one
  // transaction that is committed at the end.
  StartTransaction();
  for (const auto& [itemId, used] : amounts) {
    auto it = inventory_.find(itemId);
    // Using 3 passes -3. Ids missing from the inventory are skipped, and an entry that runs out
    // stays in the map; GetUnequippedConsumables() filters it by amount.
    if (it != inventory_.end()) it->second.IncrementAmount(-used);
  }
  CommitAndNotify();
}

void MetagameConsumablesCache::AddToLoadout(std::vector<std::string>& loadout, const std::string& itemId,
                                            std::size_t index) {
  // An item already in this loadout, or a full loadout, ends the call with nothing saved and
  // nobody notified.
  if (std::find(loadout.begin(), loadout.end(), itemId) != loadout.end() || loadout.size() >= MaxLoadoutAmount)
    return;
  // An index within the list overwrites that slot; a larger one appends without leaving a gap.
  // With two items, index 1 replaces the second, while index 5 makes the new item the third.
  if (index < loadout.size()) {
    loadout[index] = itemId;
  } else {
    loadout.push_back(itemId);
  }
  SaveLoadouts();
  NotifyObservers();
}

void MetagameConsumablesCache::RemoveFromLoadout(std::vector<std::string>& loadout, std::size_t index) {
  if (index >= loadout.size()) {
    Logger::Error("[MetagameConsumablesCache] No loadout slot {index} of {count}", index, loadout.size());
    return;
  }
  // Later items move down one slot, so indexes a caller took before the removal no longer match.
  loadout.erase(loadout.begin() + static_cast<std::ptrdiff_t>(index));
  SaveLoadouts();
  NotifyObservers();
}

void MetagameConsumablesCache::AddMissileToLoadout(const std::string& itemId, std::size_t index) {
  AddToLoadout(missileLoadout_, itemId, index);
}
void MetagameConsumablesCache::AddCountermeasureToLoadout(const std::string& itemId, std::size_t index) {
  AddToLoadout(countermeasureLoadout_, itemId, index);
}
void MetagameConsumablesCache::AddEnhancementToLoadout(const std::string& itemId, std::size_t index) {
  AddToLoadout(enhancementLoadout_, itemId, index);
}
void MetagameConsumablesCache::RemoveMissileFromLoadout(std::size_t index) {
  RemoveFromLoadout(missileLoadout_, index);
}
void MetagameConsumablesCache::RemoveCountermeasureFromLoadout(std::size_t index) {
  RemoveFromLoadout(countermeasureLoadout_, index);
}
void MetagameConsumablesCache::RemoveEnhancementFromLoadout(std::size_t index) {
  RemoveFromLoadout(enhancementLoadout_, index);
}

void MetagameConsumablesCache::ClearLoadouts() {
  countermeasureLoadout_.clear();
  enhancementLoadout_.clear();
  missileLoadout_.clear();
  SaveLoadouts();
  NotifyObservers();
}

void MetagameConsumablesCache::InitLoadouts() {
  // A stored value is taken as it is, even if its lists are empty; the defaults apply only when
  // the optional has no value. Nothing is saved or notified here.
  if (std::optional<ConsumableLoadouts> stored = EnvPlayerPrefs::ConsumableLoadouts()) {
    missileLoadout_ = stored->Missiles;
    countermeasureLoadout_ = stored->Countermeasures;
    enhancementLoadout_ = stored->Enhancements;
  } else {
    missileLoadout_ = defaultMissilesLoadout();
    countermeasureLoadout_ = defaultCountermeasuresLoadout();
    enhancementLoadout_ = defaultEnhancementsLoadout();
  }
}

void MetagameConsumablesCache::SaveLoadouts() const {
  // The three lists share one type and go in by position, so swapping two would compile and store
  // them under the wrong kind.
  EnvPlayerPrefs::SetConsumableLoadouts({missileLoadout_, countermeasureLoadout_, enhancementLoadout_});
}

ConsumableLoadouts MetagameConsumablesCache::GetUnequippedConsumables(const ConsumableCollection& collection) const {
  ConsumableLoadouts unequipped;
  for (const auto& [itemId, consumable] : inventory_) {
    // Entries with nothing left and items already in use are passed over before the collection is
    // searched.
    if (consumable.Amount() <= 0 || IsItemAlreadySelected(itemId)) continue;
    const Consumable* entry = collection.GetById(itemId);
    // The collection decides an item's kind, so an owned item it doesn't know is left out of the
    // result, as is one of type None.
    if (!entry) continue;
    switch (entry->type) {
      case ConsumableType::Missile:
        unequipped.Missiles.push_back(itemId);
        break;
      case ConsumableType::Countermeasure:
        unequipped.Countermeasures.push_back(itemId);
        break;
      case ConsumableType::Enhancement:
        unequipped.Enhancements.push_back(itemId);
        break;
      case ConsumableType::None:
        break;
    }
  }
  return unequipped;
}

}  // namespace cv
