#pragma once
// The upgrade store's action button, in one of four states:
//
//   UPGRADEABLE  price of the next level          tap -> OnUpgradePurchaseButtonClicked
//   UPGRADING    skip price and the countdown     tap -> OnUpgradeSkipDeliveryTimeButtonClicked
//   CLAIMABLE    claim                            tap -> OnUpgradeClaimButtonClicked
//   MAXED        maxed                            taps ignored
//
// A tap blocks the button for TimeToBeClickableAgain seconds, so a double tap
// raises one event.
#include <array>
#include <cstdint>
#include <string>

#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/math/vector2.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/text/date_time.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class UpgradePurchaseButton final : public Component {
 public:
  enum class PurchaseState : int { UPGRADEABLE = 0, UPGRADING = 1, CLAIMABLE = 2, MAXED = 3 };
  static constexpr float TimeToBeClickableAgain = 0.5f;

  std::array<SpritePtr, 4> buttonColors;
  Ref<GameObject> priceRegion, claimRegion, remainingTimeRegion, maxedRegion;
  Ref<Text> remainingTimeText;
  Ref<Text> priceValue;
  Ref<Button> button;
  Ref<Image> background;
  DateTime deliverTime;
  PurchaseState state = PurchaseState::UPGRADEABLE;

  Event<> OnUpgradePurchaseButtonClicked, OnUpgradeClaimButtonClicked, OnUpgradeSkipDeliveryTimeButtonClicked;

  void SetUpgradeState(std::int64_t price, bool isHardPurchase);
  void SetUpgradingState(DateTime deliveryTime, std::int64_t priceToSkip);
  void SetClaimState();
  void SetMaxedState();
  void SetupClickHandler();
  void RemoveClickHandler();
  void OnClick();

  // The button as the view template authors it.
  static UpgradePurchaseButton* AddButton(const std::string& name, Transform* parent, Vector2 position);

 protected:
  void Update() override;

 private:
  void Show(bool price, bool claim, bool remaining, bool maxed);
  void SetBackground();
  void UpdateRemainingTime();
  Routine MakeButtonInteractable();

  EventToken clickToken_ = 0;
};

}  // namespace cv
