/*
 * Swaps a slot's box model and state labels and refreshes its countdown text. The three model
 * setups share currentBoxModel, currentQuality and unknownQuality_, and each one clears or
 * replaces what an earlier one left behind. The countdown is pulled through DeliveryTimeRemaining
 * on each fixed update.
 */
#include "hangar/scene/lootbox_slot.h"

#include "shell/log/logger.h"
#include "app/model/lootbox_collection.h"
#include "app/model/metagame_records.h"
#include "shell/text/format_utils.h"
#include "platform/scene/engine.h"

namespace cv {

void LootboxSlot::Awake() {
  if (!clickHandler) clickHandler = GetComponent<ClickableObject>();
}

// Without a handler, callers get noClicks_, which nothing here raises, so they can subscribe
// without a null check. Ask after Awake, which may still fill clickHandler.
Event<>& LootboxSlot::Clicked() { return clickHandler ? clickHandler->Clicked : noClicks_; }

void LootboxSlot::SetupVisor(State state) {
  if (emptyLabel) emptyLabel->SetActive(state == State::Empty);
  if (unlockLabel) unlockLabel->SetActive(state == State::Locked);
  if (timeRemainingLabel) timeRemainingLabel->SetActive(state == State::PendingDelivery);
  if (openLabel) openLabel->SetActive(state == State::Unlocked);
}

void LootboxSlot::SetupModel(const Lootbox& lootbox) {
  unknownQuality_.reset();
  // A matching quality is not enough: the model object must still exist too, or it is built again.
  if (currentBoxModel && currentQuality && currentQuality->Id() == lootbox.qualityId) return;
  try {
    currentQuality = &LootboxQuality::FromString(lootbox.qualityId);
  } catch (const std::invalid_argument& e) {
    Logger::Error(e, "[LootboxSlot] The catalogue names an unknown quality {0}", lootbox.qualityId);
    currentQuality = nullptr;
  }
  if (GameObject* old = currentBoxModel.Get()) Destroy(old);
  currentBoxModel = Templates::Instantiate(lootbox.model, boxPosition.Get());
}

void LootboxSlot::SetupUnknownModel(const std::string& qualityId) {
  if (unknownQuality_ == qualityId) return;
  SetupNoModel();
  // Must follow SetupNoModel, which resets unknownQuality_; set earlier, the id would be lost and
  // the error logged on every call.
  unknownQuality_ = qualityId;
  Logger::Error("[LootboxSlot] No lootbox {0} in the catalogue: the box is shown without a model", qualityId);
}

void LootboxSlot::SetupNoModel() {
  unknownQuality_.reset();
  if (GameObject* old = currentBoxModel.Get()) Destroy(old);
  currentBoxModel = nullptr;
  currentQuality = nullptr;
}

void LootboxSlot::UpdateDelivery() {
  // Calling an empty std::function throws, so without a source the text stays as it is.
  if (DeliveryTimeRemaining) UpdateTimeRemaining(DeliveryTimeRemaining());
}

void LootboxSlot::UpdateTimeRemaining(TimeSpan timeRemaining) {
  if (timeRemainingText) timeRemainingText->SetText(FormatUtils::TimeSpanShort(timeRemaining));
}

}  // namespace cv
