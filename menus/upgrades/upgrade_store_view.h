#pragma once
// The upgrade store's view: the strip of part cards, the attribute bars of
// the equipped aircraft with the next level's gain previewed, and the
// action button of the part in focus. It keeps the state of that part (its
// next upgrade id, the running or ready delivery, the skip price) and turns
// the button's taps into its own events with the upgrade id.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/model/metagame_records.h"
#include "app/ui/lists/snap_scroll.h"
#include "app/ui/topbar/button_highlight.h"
#include "app/ui/topbar/top_bar.h"
#include "combat/data/catalogues.h"
#include "menus/aircraft/aircraft_attributes_panel.h"
#include "menus/aircraft/aircraft_item.h"
#include "menus/upgrades/upgrade_purchase_button.h"
#include "platform/core/event.h"
#include "platform/text/date_time.h"

namespace cv {

class UpgradeStoreView final : public TopBarView {
 public:
  // The skip price is worked out again once a second.
  static constexpr float PriceRefreshSeconds = 1.0f;

  Ref<UpgradePurchaseButton> upgradePurchaseButton;
  Ref<AircraftAttributesPanel> statsPanel;
  Ref<ScrollViewSelection> upgradeScrollView;
  // Kept inactive; copied once per part.
  Ref<AircraftItem> cardTemplate;
  Ref<ButtonHighlight> PurchaseUpgradeButtonHighlight, ClaimUpgradeButtonHighlight;

  // The part in focus.
  const Aircraft* currentAircraft = nullptr;
  Aircraft::Levels upgradeLevelsDict;
  std::string selectedPartId;
  std::string nextUpgradeName;
  AircraftAttributes currentUpgradedAttributes;
  AircraftAttributes nextLevelModifiers;
  AircraftAttributes maxValues;
  std::string onGoingUpgradePart;
  std::string readyUpgradePart;
  DateTime currentDeliverTime;
  std::int64_t currentSkipDeliveryTimeCost = 0;
  std::function<std::int64_t(float)> calculateSkipDeliveryCost;
  float elapsedTime = 0.0f;

  Event<const std::string&> OnUpgrade, OnClaim;
  Event<const std::string&, std::int64_t> OnSkipDeliveryTime;

  std::vector<std::string> OnboardingSteps() const override {
    return {"IntroduceUpgradesStep", "HighlightPurchaseUpgradeStep", "HighlightClaimUpgradeStep", "ExitUpgradesStep"};
  }
  ScrollViewSelection* UpgradesListView() const { return upgradeScrollView.Get(); }

  // `equippedAircraft` must outlive the next SetupView.
  void SetupView(const Aircraft* equippedAircraft, const Aircraft::Levels* upgradeLevels,
                 const std::string& selectedPart, const MetagamePendingDelivery* pendingDelivery,
                 const AircraftAttributes& maxAttrs, std::function<std::int64_t(float)> calculateSkipCost);
  void UpdateOnGoingUpgradeDeliveryInfo(const MetagamePendingDelivery* delivery);
  void SelectPart(const std::string& partId);
  void UpdatePurchaseButton();
  void UpdateUpgradePanel();
  void UpdateSkipDeliveryCost(std::int64_t cost);
  // A new active card under the strip's content, placed after the others.
  AircraftItem* AddCard();

  void HandleOnUpgradePurchaseButtonClick() { OnUpgrade.Raise(nextUpgradeName); }
  void HandleOnUpgradeClaimButtonClick() { OnClaim.Raise(nextUpgradeName); }
  void HandleOnUpgradeSkipDeliveryTimeButtonClick() {
    OnSkipDeliveryTime.Raise(nextUpgradeName, currentSkipDeliveryTimeCost);
  }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  const std::vector<AircraftPartUpgrade>* Ladder(const std::string& part) const;
  int Level(const std::string& part) const;

  std::vector<std::pair<Event<>*, EventToken>> buttonTokens_;
  int cards_ = 0;
};

void RegisterUpgradeStoreViewTemplate();

}  // namespace cv
