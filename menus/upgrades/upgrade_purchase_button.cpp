/*
 * Turns one button into four by state. Each state setter records the state, switches the child
 * regions that belong to it on and the others off, and picks the background sprite; a tap then
 * raises the event that matches the state at that moment. Nothing here buys or claims: listeners
 * do that and call a setter again with the outcome. Taps arrive between SetupClickHandler and
 * RemoveClickHandler. While an upgrade is under way, Update redraws the countdown from the stored
 * delivery time, but the skip price stays as the setter last wrote it.
 */
#include "menus/upgrades/upgrade_purchase_button.h"

#include <string>

#include "shell/text/format_utils.h"
#include "shell/text/text_utils.h"
#include "app/time/app_date_time.h"
#include "app/ui/templates/fixed_labels.h"
#include "app/ui/templates/view_template.h"
#include "platform/core/routine.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"

namespace cv {
namespace {

void SetActive(const Ref<GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

}  // namespace

// Sets all four regions on each call, so nothing of the previous state stays visible. The flags
// are positional and claim comes before remaining: (true, false, true, false) shows price and
// countdown.
void UpgradePurchaseButton::Show(bool price, bool claim, bool remaining, bool maxed) {
  SetActive(priceRegion, price);
  SetActive(claimRegion, claim);
  SetActive(remainingTimeRegion, remaining);
  SetActive(maxedRegion, maxed);
}

// Indexes the sprites by the state's enum value, so the setters assign state before they call
// this.
void UpgradePurchaseButton::SetBackground() {
  if (background) background->SetSprite(buttonColors[static_cast<std::size_t>(state)]);
}

void UpgradePurchaseButton::SetUpgradeState(std::int64_t price, bool isHardPurchase) {
  state = PurchaseState::UPGRADEABLE;
  Show(true, false, false, false);
  if (priceValue)
    priceValue->SetText(TextUtils::GetCurrencyIcon(isHardPurchase ? "hard" : "soft") + " " +
                        FormatUtils::FormatInteger(price));
  SetBackground();
}

// deliverTime has to be stored before UpdateRemainingTime runs, or the first text would count down
// to the previous delivery.
void UpgradePurchaseButton::SetUpgradingState(DateTime deliveryTime, std::int64_t priceToSkip) {
  state = PurchaseState::UPGRADING;
  deliverTime = deliveryTime;
  Show(true, false, true, false);
  if (priceValue) priceValue->SetText(TextUtils::GetCurrencyIcon("hard") + " " + FormatUtils::FormatInteger(priceToSkip));
  UpdateRemainingTime();
  SetBackground();
}

void UpgradePurchaseButton::SetClaimState() {
  state = PurchaseState::CLAIMABLE;
  Show(false, true, false, false);
  SetBackground();
}

void UpgradePurchaseButton::SetMaxedState() {
  state = PurchaseState::MAXED;
  Show(false, false, false, true);
  SetBackground();
}

// A token of 0 means not registered. The check makes a second call harmless, where a second
// listener would run OnClick twice for one tap.
void UpgradePurchaseButton::SetupClickHandler() {
  if (!button || clickToken_ != 0) return;
  clickToken_ = button->onClick.AddListener([this] { OnClick(); });
}

void UpgradePurchaseButton::RemoveClickHandler() {
  if (button && clickToken_ != 0) button->onClick.RemoveListener(clickToken_);
  clickToken_ = 0;
}

void UpgradePurchaseButton::OnClick() {
  if (state == PurchaseState::MAXED) return;
  if (button) {
    if (!button->interactable()) return;
    // The button is blocked before the event goes out, because a listener may change the state at
    // once: after a purchase the same button offers the skip, and a quick second tap would
    // otherwise land on that offer.
    button->SetInteractable(false);
    StartRoutine(MakeButtonInteractable());
  }
  switch (state) {
    case PurchaseState::CLAIMABLE: OnUpgradeClaimButtonClicked.Raise(); break;
    case PurchaseState::UPGRADING: OnUpgradeSkipDeliveryTimeButtonClicked.Raise(); break;
    case PurchaseState::UPGRADEABLE: OnUpgradePurchaseButtonClicked.Raise(); break;
    case PurchaseState::MAXED: break;
  }
}

// Runs as a routine on this component and looks at the button again after the wait, since the
// reference may have emptied in the meantime.
Routine UpgradePurchaseButton::MakeButtonInteractable() {
  co_await WaitForSeconds(TimeToBeClickableAgain);
  if (button) button->SetInteractable(true);
}

void UpgradePurchaseButton::UpdateRemainingTime() {
  if (!remainingTimeText) return;
  // Past the delivery time the countdown stays at zero until the cache turns it claimable.
  TimeSpan left = deliverTime - AppDateTime::UtcNow();
  if (left < TimeSpan::Zero()) left = TimeSpan::Zero();
  remainingTimeText->SetText(FormatUtils::TimeSpanShort(left));
}

void UpgradePurchaseButton::Update() {
  if (state == PurchaseState::UPGRADING) UpdateRemainingTime();
}

UpgradePurchaseButton* UpgradePurchaseButton::AddButton(const std::string& name, Transform* parent, Vector2 position) {
  const Vector2 size{300.0f, 90.0f};
  Button* tap = ViewTemplate::AddButton(name, parent, "", position, size);
  auto* component = tap->gameObject()->AddComponent<UpgradePurchaseButton>();
  component->button = tap;
  component->background = tap->gameObject()->GetComponent<Image>();
  Transform* t = tap->transform();
  RectTransform* price = ViewTemplate::Node("PriceRegion", t, {0.0f, -12.0f}, {size.x, 40.0f});
  component->priceValue = ViewTemplate::AddText("PriceValue", price->transform(), "", Vector2::zero(), {size.x, 40.0f});
  component->priceRegion = price->gameObject();
  RectTransform* remaining = ViewTemplate::Node("RemainingTimeRegion", t, {0.0f, 22.0f}, {size.x, 30.0f});
  component->remainingTimeText =
      ViewTemplate::AddText("RemainingTime", remaining->transform(), "", Vector2::zero(), {size.x, 30.0f});
  component->remainingTimeRegion = remaining->gameObject();
  Text* claim = ViewTemplate::AddText("ClaimRegion", t, "", Vector2::zero(), size);
  tap->gameObject()->AddComponent<FixedLabelsOnEnable>()->labels.Add(claim, "claim", LocalizationPreprocess::AllUpperCase);
  component->claimRegion = claim->gameObject();
  component->maxedRegion = ViewTemplate::AddText("MaxedRegion", t, "MAXED", Vector2::zero(), size)->gameObject();
  // The order follows PurchaseState, 0 to 3, because SetBackground uses the state as the index.
  component->buttonColors = {Sprite::Create("UpgradeButtonUpgradeable"), Sprite::Create("UpgradeButtonUpgrading"),
                             Sprite::Create("UpgradeButtonClaimable"), Sprite::Create("UpgradeButtonMaxed")};
  // Every region starts hidden; the first state setter decides what appears.
  for (auto* region : {&component->priceRegion, &component->remainingTimeRegion, &component->claimRegion,
                       &component->maxedRegion})
    (*region)->SetActive(false);
  return component;
}

}  // namespace cv
