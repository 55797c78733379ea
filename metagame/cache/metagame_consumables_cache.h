#pragma once
// The player's consumables (missiles, countermeasures, enhancements) with
// their amounts, and the three loadouts. Amounts come from the backend and
// are spent at the end of each match; the loadouts are a local choice kept
// in the settings store ("consumablesLoadout"), not on the backend. Main
// thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/model/metagame_caches.h"
#include "shell/settings/env_player_prefs.h"
#include "get_consumables.pb.h"

namespace cv {

class ConsumableCollection;

class MetagameConsumablesCache final : public IMetagameConsumablesCache {
 public:
  // A fresh install's loadouts.
  static const std::vector<std::string>& defaultMissilesLoadout();
  static const std::vector<std::string>& defaultCountermeasuresLoadout();
  static const std::vector<std::string>& defaultEnhancementsLoadout();

  // Loads the loadouts from the settings store.
  MetagameConsumablesCache() { InitLoadouts(); }

  const std::map<std::string, MetagameConsumable>& Inventory() const override { return inventory_; }
  const std::vector<std::string>& MissileLoadout() const override { return missileLoadout_; }
  const std::vector<std::string>& CountermeasureLoadout() const override { return countermeasureLoadout_; }
  const std::vector<std::string>& EnhancementLoadout() const override { return enhancementLoadout_; }

  // Replaces the inventory; notifies once. Each entry's changes notify.
  void UpdateCache(const google::protobuf::RepeatedPtrField<protos::Consumable>& consumables);
  // Adds the amount to a held entry, or holds a new one; notifies.
  void Add(const MetagameConsumable& consumable);
  // Subtracts each used amount from its held entry (ids not held are
  // skipped) inside one transaction: one notification at the end.
  void Consume(const std::map<std::string, std::int32_t>& amounts);

  // Nothing when the loadout already holds the id or is full; else replaces
  // the slot at `index`, or appends past the end; then saves and notifies.
  void AddMissileToLoadout(const std::string& itemId, std::size_t index);
  void AddCountermeasureToLoadout(const std::string& itemId, std::size_t index);
  void AddEnhancementToLoadout(const std::string& itemId, std::size_t index);
  // Later slots move up; saves and notifies. A slot past the end changes nothing (logged).
  void RemoveMissileFromLoadout(std::size_t index);
  void RemoveCountermeasureFromLoadout(std::size_t index);
  void RemoveEnhancementFromLoadout(std::size_t index);
  void ClearLoadouts();
  // From the settings store; the defaults when nothing is stored.
  void InitLoadouts();

  // Owned (amount above 0) consumables in no loadout, by catalogue type;
  // ids the catalogue lacks are left out.
  ConsumableLoadouts GetUnequippedConsumables(const ConsumableCollection& collection) const;

 private:
  void Wire(MetagameConsumable& consumable);
  void AddToLoadout(std::vector<std::string>& loadout, const std::string& itemId, std::size_t index);
  void RemoveFromLoadout(std::vector<std::string>& loadout, std::size_t index);
  void SaveLoadouts() const;

  std::map<std::string, MetagameConsumable> inventory_;
  std::vector<std::string> missileLoadout_;
  std::vector<std::string> countermeasureLoadout_;
  std::vector<std::string> enhancementLoadout_;
};

}  // namespace cv
