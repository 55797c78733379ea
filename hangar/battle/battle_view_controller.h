#pragma once
// The battle screen, the last menu before a match: an online start checks the
// fuel and may remind the player once a day to fill empty loadout slots
// before the matchmaking wait; a practice start builds the roster (the player
// and five computer-controlled jets) on the device and loads the match scene.
#include <functional>
#include <memory>

#include "app/model/metagame_caches.h"
#include "app/ui/view_controller_implementation.h"
#include "hangar/battle/battle_view.h"
#include "metagame/data/item_data.h"

namespace cv {

class ISceneWireframe;
class MetagameConsumablesCache;
class RandomSource;
class RemoteConfigCollection;
class ViewControllerFactory;
struct MatchData;

class BattleViewController : public ViewControllerImplementation<BattleView> {
 public:
  using MatchType = BattleMatchType;
  static constexpr int BotCount = 5;
  static constexpr const char* MatchScene = "MatchScene";

  // `random` draws the bots (the process-wide source when none).
  BattleViewController(const BattleView* viewTemplate, ISceneWireframe* wireframe, ViewControllerFactory* vcFactory,
                       MetagameCacheCollection cacheCollection, const RemoteConfigCollection* configCollection,
                       const ConsumableCollection* consumableCollection, MatchData* matchData,
                       RandomSource* random = nullptr);

  void HandleCancelClicked();
  void HandleOfflineClicked();
  void HandleOnlineClicked();
  void HandleStartClicked();
  void HandlePracticeClicked(bool isAttackMode);
  void HandleFuelClicked();
  void HandleMissileItemClicked(int loadoutIndex) { OpenInventory(ConsumableType::Missile, loadoutIndex); }
  void HandleCountermeasureItemClicked(int loadoutIndex) { OpenInventory(ConsumableType::Countermeasure, loadoutIndex); }
  void HandleEnhancementItemClicked(int loadoutIndex) { OpenInventory(ConsumableType::Enhancement, loadoutIndex); }
  void UpdateLoadouts(const IMetagameConsumablesCache& cache);
  void UpdateFuelTank();
  void UpdateEquipConsumablesReminder();
  void ShowNotEnoughEnergyPopup();
  void OnInventoryVcDismiss();

  bool isReminderOn() const { return isReminderOn_; }
  bool startingMatch() const { return startingMatch_; }

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  void StartOnlineMatch();
  void CreateReminderPopup(std::function<void()> onDecline);
  // Once this screen presents nothing (the popup dismissed itself) and that frame ended.
  void HandlePopupClose(std::function<void()> callback);
  void OpenInventory(ConsumableType type, int loadoutIndex);
  // Per category: the loadout is not full and an owned item stands in none.
  bool CanTakeMore(ConsumableType type) const;
  const std::vector<std::string>& Loadout(ConsumableType type) const;
  LoadoutView* Strip(ConsumableType type) const;
  std::int32_t Cap(ConsumableType type, const std::string& itemId) const;

  ISceneWireframe* wireframe_;
  ViewControllerFactory* vcFactory_;
  MetagameCacheCollection caches_;
  std::shared_ptr<MetagameConsumablesCache> consumables_;
  const RemoteConfigCollection* configs_;
  const ConsumableCollection* consumableCollection_;
  MatchData* matchData_;
  RandomSource* random_;
  bool startingMatch_ = false;
  bool isReminderOn_ = false;

  std::vector<std::pair<Event<>*, EventToken>> viewTokens_;
  std::vector<std::pair<Event<int>*, EventToken>> stripTokens_;
  EventToken energyToken_ = 0, consumablesToken_ = 0;
};

}  // namespace cv
