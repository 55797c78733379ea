/*
 * Switches the lootbox button between idle, open and unlocking, and passes its clicks on through
 * OnClickAction. The three setups choose the sprites and the tray, while unlocksAt decides whether
 * FixedUpdate keeps rewriting the countdown. The click listener is held only while the component
 * is enabled, so the button must be assigned before then.
 */
#include "hangar/menu/lootbox_inventory_button.h"

#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "app/time/app_date_time.h"
#include "platform/scene/game_object.h"

namespace cv {

void LootboxInventoryButton::SetupIdle() {
  SetHighlighted(false);
  if (rightTrayPanel) rightTrayPanel->SetActive(false);
}

void LootboxInventoryButton::SetupOpen() {
  // Clears the countdown first; otherwise the next physics step could write over the open text.
  unlocksAt = DateTime();
  SetHighlighted(true);
  if (rightTrayPanel) rightTrayPanel->SetActive(true);
  if (rightTrayText)
    rightTrayText->SetText("<color=#FFF6A7>" +
                           LocalizationService::Localize("openExclamation", LocalizationPreprocess::AllUpperCase) +
                           "</color>");
}

void LootboxInventoryButton::SetupUnlocking(DateTime unlockTime) {
  unlocksAt = unlockTime;
  SetHighlighted(false);
  if (rightTrayPanel) rightTrayPanel->SetActive(true);
  // Written at once, so the tray doesn't show an older text until the next physics step.
  WriteCountdown();
}

void LootboxInventoryButton::OnEnable() {
  if (button) clickToken_ = button->onClick.AddListener([this] { OnClickAction.Raise(); });
}

void LootboxInventoryButton::OnDisable() {
  if (button) button->onClick.RemoveListener(clickToken_);
}

// An unlock time equal to the current time still counts as running; only an earlier one stops the
// rewriting.
void LootboxInventoryButton::FixedUpdate() {
  // Once the time has passed the text stays until the menu sets the button up again.
  if (unlocksAt != DateTime() && !(unlocksAt < AppDateTime::UtcNow())) WriteCountdown();
}

void LootboxInventoryButton::SetHighlighted(bool highlighted) {
  if (background) background->SetSprite(highlighted ? backgroundHighlighted : backgroundNormal);
  if (icon) icon->SetSprite(highlighted ? iconHighlighted : iconNormal);
}

void LootboxInventoryButton::WriteCountdown() {
  if (rightTrayText)
    rightTrayText->SetText("<sprite name=icon-clock> " + FormatUtils::TimeSpanShort(unlocksAt - AppDateTime::UtcNow()));
}

}  // namespace cv
