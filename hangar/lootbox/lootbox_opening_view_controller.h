#pragma once
// Hands the player a chest's rewards: the chest enters and idles; once the
// rewards are known (1 s after the entry at the earliest) the lid opens; the
// prize ceremony then reveals the consumables, the diamonds and the coins,
// the first when its base animation ends, each further one on a tap (a tap
// during a reveal skips to its end), and ends with the summary; the tap
// after the summary closes the screen (AfterDismiss).
#include <deque>
#include <functional>
#include <memory>

#include "app/ui/view_controller_implementation.h"
#include "hangar/lootbox/lootbox_opening_view.h"
#include "platform/core/routine.h"

namespace protos {
class Rewards;
}  // namespace protos

namespace cv {

class ConsumableCollection;
class LootboxModel;

class LootboxOpeningViewController final : public ViewControllerImplementation<LootboxOpeningView> {
 public:
  static constexpr float RewardsWaitSeconds = 1.0f;

  LootboxOpeningViewController(const LootboxOpeningView* viewTemplate, const ConsumableCollection* consumableCollection,
                               const LootboxModel* lootboxModel);

  // Called once, before presenting. Consumables (by id), then diamonds, then
  // coins, then the summary; a consumable the catalogue lacks is logged and
  // not shown.
  void SetupWithRewards(const protos::Rewards& rewards);

  void StartCeremony();
  void WaitRewards();
  Routine WaitRewardsResponse();
  void StartRewardsCeremony();
  void ShowNextPrize();
  void HandleScreenTap();

  // Reveal steps not yet shown.
  std::size_t PendingSteps() const { return actionQueue_.size(); }
  const LootboxModel* Model() const { return lootboxModel_; }

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  const ConsumableCollection* consumableCollection_;
  const LootboxModel* lootboxModel_;
  std::deque<std::function<void()>> actionQueue_;
  // Taps count only once the base animation has handed over the first step.
  bool revealing_ = false;
  EventToken tapToken_ = 0, enterToken_ = 0, openToken_ = 0, baseToken_ = 0;
};

}  // namespace cv
