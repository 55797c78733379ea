/*
 * Runs the respawn screen: a price or the practice text, the cause of death, a countdown and the
 * instant respawn button. Setup or SetupPractice chooses the mode, and each death then sets the
 * cause and the time before Show. A click only raises OnInstantRespawnClick, so charging and
 * reviving are left to the subscriber.
 */
#include "hud/screens/respawn_view.h"

#include <algorithm>
#include <cmath>

#include "shell/text/format_utils.h"
#include "shell/text/localization.h"
#include "metagame/data/economy_data.h"
#include "platform/scene/engine.h"

namespace cv {

void RespawnView::Setup(const Product& instantRespawnPurchase, std::int32_t tier) {
  // Any currency other than the hard one gets the soft icon.
  const bool hard = instantRespawnPurchase.Price.Currency().Type == CurrencyType::Hard;
  if (Image* currency = instantRespawnCurrency.Get()) currency->SetSpriteByName(hard ? hardIcon : softIcon);
  if (Text* price = instantRespawnPrice.Get())
    price->SetText(FormatUtils::FormatInteger(instantRespawnPurchase.Price.Value(tier)));
}

void RespawnView::SetupPractice() {
  if (Image* currency = instantRespawnCurrency.Get()) currency->gameObject()->SetActive(false);
  if (Text* price = instantRespawnPrice.Get()) price->gameObject()->SetActive(false);
  if (GameObject* online = onlineText.Get()) online->SetActive(false);
  if (GameObject* offline = offlineText.Get()) offline->SetActive(true);
}

void RespawnView::Show(bool instantRespawnEnabled) {
  if (GameObject* container = respawnViewContainer.Get()) container->SetActive(true);
  // The button stays in view when disabled, so the player still sees the offer.
  if (Button* button = instantRespawn.Get()) button->SetInteractable(instantRespawnEnabled);
}

void RespawnView::Hide() {
  if (GameObject* container = respawnViewContainer.Get()) container->SetActive(false);
}

void RespawnView::SetDeathCause(const std::string& value) {
  Text* cause = deathCause.Get();
  if (!cause) return;
  // With no killer named the label is hidden, or the text of an earlier death would remain.
  cause->gameObject()->SetActive(!value.empty());
  if (!value.empty()) {
    const FormatArg args[] = {value};
    cause->SetText(LocalizationService::Localize("killedBy", LocalizationPreprocess::None, args));
  }
}

void RespawnView::OnEnable() {
  RegularView::OnEnable();
  if (Button* button = instantRespawn.Get())
    clickToken_ = button->onClick.AddListener([this] { OnInstantRespawnClick.Raise(); });
}

void RespawnView::OnDisable() {
  if (Button* button = instantRespawn.Get()) button->onClick.RemoveListener(clickToken_);
  RegularView::OnDisable();
}

void RespawnView::Update() {
  timer = std::max(timer - Time::deltaTime(), 0.0f);
  // Rounds up, so 2.1 seconds left shows 3, and 0 appears only when the time has run out.
  const auto value = static_cast<std::int32_t>(std::ceil(timer));
  // Runs each frame, but the label is rewritten only when the whole second changes.
  if (value == lastValue) return;
  lastValue = value;
  if (Text* label = timerText.Get()) label->SetText(std::to_string(value));
}

}  // namespace cv
