/*
 * Fills in and gates the button areas of the lootbox popup. Each Awake forwards clicks on the
 * area's buttons to its events, the setters write prices and times into the labels, and SetBlocked
 * turns the buttons off and on. Widget references are tested before use, so an area without some
 * label or button still runs the rest. The locked area combines two independent conditions for its
 * unlock button, and the pending area pulls its figures from a callback.
 */
#include "hangar/lootbox/lootbox_context_buttons.h"

#include <string>

#include "shell/text/format_utils.h"
#include "shell/text/text_utils.h"

namespace cv {
namespace {

std::string CostText(const char* currency, std::int64_t amount) {
  return TextUtils::GetCurrencyIcon(currency) + " " + std::to_string(amount);
}

void SetInteractable(const Ref<Button>& button, bool interactable) {
  if (button) button->SetInteractable(interactable);
}

}  // namespace

void PurchaseContextButtons::Awake() {
  if (purchaseButton) purchaseButton->onClick.AddListener([this] { PurchaseButtonClicked.Raise(); });
}

void PurchaseContextButtons::SetupPrice(const Price& price, std::int32_t playerTier) {
  // The icon follows price.Hard alone, while the number comes from Value at the tier. A price with
  // Hard 0 therefore shows the soft icon, even when its value is 0.
  if (priceText) priceText->SetText(CostText(price.Hard > 0 ? "hard" : "soft", price.Value(playerTier)));
}

void PurchaseContextButtons::SetBlocked(bool blocked) { SetInteractable(purchaseButton, !blocked); }

void LockedContextButtons::Awake() {
  if (unlockButton) unlockButton->onClick.AddListener([this] { UnlockButtonClicked.Raise(); });
  if (openNowButton) openNowButton->onClick.AddListener([this] { OpenNowButtonClicked.Raise(); });
}

void LockedContextButtons::UpdateDeliveryDuration(TimeSpan totalTime) {
  if (deliveryDurationText)
    deliveryDurationText->SetText(TextUtils::GetIconMesh(TextUtils::IconClock, true) + " " +
                                  FormatUtils::TimeSpanShort(totalTime));
}

void LockedContextButtons::SetOpenNowCost(std::int64_t cost) {
  if (openNowCostText) openNowCostText->SetText(CostText("hard", cost));
}

void LockedContextButtons::SetUnlockable(bool unlockable) {
  // Kept so that SetBlocked(false) can bring the button back to this state instead of simply
  // switching it on.
  unlockable_ = unlockable;
  // Both conditions must hold: during a block, SetUnlockable(true) changes the colours but leaves
  // the button off until SetBlocked(false).
  SetInteractable(unlockButton, unlockable && !blocked_);
  const Color color = unlockable ? unlockEnabledTextColor : unlockDisabledTextColor;
  if (unlockText) unlockText->SetColor(color);
  if (deliveryDurationText) deliveryDurationText->SetColor(color);
}

void LockedContextButtons::SetBlocked(bool blocked) {
  blocked_ = blocked;
  SetInteractable(openNowButton, !blocked);
  SetInteractable(unlockButton, !blocked && unlockable_);
}

void PendingDeliveryContextButtons::Awake() {
  // The listener captures this, so the token is kept for OnDestroy to detach it.
  if (speedUpButton) speedUpToken_ = speedUpButton->onClick.AddListener([this] { SpeedUpButtonClicked.Raise(); });
}

void PendingDeliveryContextButtons::OnDestroy() {
  if (speedUpButton) speedUpButton->onClick.RemoveListener(speedUpToken_);
}

void PendingDeliveryContextButtons::FixedUpdate() {
  // Calling an empty std::function would throw; without a source the labels keep their last text.
  if (!DeliveryInfo) return;
  const auto [timeRemaining, cost] = DeliveryInfo();
  UpdateDeliveryInfo(timeRemaining, cost);
}

void PendingDeliveryContextButtons::UpdateDeliveryInfo(TimeSpan timeRemaining, std::int64_t skipDeliveryCost) {
  if (timeRemainingText)
    timeRemainingText->SetText(TextUtils::GetIconMeshWithColor(TextUtils::IconClock, clockColor) + " " +
                               FormatUtils::TimeSpanShort(timeRemaining));
  if (speedUpCost) speedUpCost->SetText(CostText("hard", skipDeliveryCost));
}

void PendingDeliveryContextButtons::SetBlocked(bool blocked) { SetInteractable(speedUpButton, !blocked); }

void UnlockedContextButtons::Awake() {
  if (openButton) openButton->onClick.AddListener([this] { OpenButtonClicked.Raise(); });
}

void UnlockedContextButtons::SetBlocked(bool blocked) { SetInteractable(openButton, !blocked); }

}  // namespace cv
