/*
 * Drives one button that shows one of four regions and turns a tap into at most one event.
 * SetPurchasableState and SetOwnedState store the state and then call Show, which reads it to pick
 * the background, so the state has to be set first. OnClick reads the same field to choose the
 * event. AddButton builds the object but attaches no listener: SetupClickHandler has to run before
 * a tap does anything, and RemoveClickHandler undoes it.
 */
#include "menus/customisation/customization_action_button.h"

#include "shell/text/format_utils.h"
#include "shell/text/text_utils.h"
#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"

namespace cv {

void CustomizationActionButton::Show(bool price, bool select, bool deselect, bool unavailable) {
  if (priceRegion) priceRegion->SetActive(price);
  if (selectRegion) selectRegion->SetActive(select);
  if (deselectRegion) deselectRegion->SetActive(deselect);
  if (unavailableRegion) unavailableRegion->SetActive(unavailable);
  // The state doubles as the index into the four sprites, so it must stay within 0 to 3.
  if (background) background->SetSprite(buttonColors[static_cast<std::size_t>(state)]);
}

void CustomizationActionButton::SetPurchasableState(std::int64_t price, bool isHardPurchase) {
  state = 0;
  if (priceValue)
    priceValue->SetText(TextUtils::GetCurrencyIcon(isHardPurchase ? "hard" : "soft") + " " +
                        FormatUtils::FormatInteger(price));
  Show(true, false, false, false);
}

void CustomizationActionButton::SetOwnedState(bool equipped, bool equippedToCurrentAircraft) {
  // The second flag counts only when the first is true: (false, true) gives 1, (true, true) gives
  // 2 and (true, false) gives 3.
  state = !equipped ? 1 : equippedToCurrentAircraft ? 2 : 3;
  Show(false, state == 1, state == 2, state == 3);
}

void CustomizationActionButton::SetupClickHandler() {
  // A non-zero token means the listener is attached, so a repeated call cannot add a second one.
  if (!button || clickToken_ != 0) return;
  clickToken_ = button->onClick.AddListener([this] { OnClick(); });
}

void CustomizationActionButton::RemoveClickHandler() {
  if (button && clickToken_ != 0) button->onClick.RemoveListener(clickToken_);
  clickToken_ = 0;
}

void CustomizationActionButton::OnClick() {
  if (button) {
    if (!button->interactable()) return;
    // Locked before the event is raised, so a second tap during the wait stops at the check above.
    button->SetInteractable(false);
    StartRoutine(MakeButtonInteractable());
  }
  switch (state) {
    case 0: OnDecalPurchaseButtonClicked.Raise(); break;
    case 1: OnDecalSelectButtonClicked.Raise(); break;
    case 2: OnDecalDeselectButtonClicked.Raise(); break;
    default: break;
  }
}

Routine CustomizationActionButton::MakeButtonInteractable() {
  co_await WaitForSeconds(TimeToBeClickableAgain);
  // The button may have been destroyed during the wait, so it is tested again.
  if (button) button->SetInteractable(true);
}

CustomizationActionButton* CustomizationActionButton::AddButton(const std::string& name, Transform* parent,
                                                                Vector2 position) {
  const Vector2 size{300.0f, 90.0f};
  Button* tap = ViewTemplate::AddButton(name, parent, "", position, size);
  auto* component = tap->gameObject()->AddComponent<CustomizationActionButton>();
  component->button = tap;
  component->background = tap->gameObject()->GetComponent<Image>();
  Transform* t = tap->transform();
  RectTransform* price = ViewTemplate::Node("PriceRegion", t, Vector2::zero(), size);
  component->priceValue = ViewTemplate::AddText("PriceValue", price->transform(), "", Vector2::zero(), size);
  component->priceRegion = price->gameObject();
  component->selectRegion = ViewTemplate::AddText("SelectRegion", t, "EQUIP", Vector2::zero(), size)->gameObject();
  component->deselectRegion = ViewTemplate::AddText("DeselectRegion", t, "REMOVE", Vector2::zero(), size)->gameObject();
  component->unavailableRegion =
      ViewTemplate::AddText("UnavailableRegion", t, "UNAVAILABLE", Vector2::zero(), size)->gameObject();
  // The order has to match the state numbers, since Show indexes this array by state.
  component->buttonColors = {Sprite::Create("CustomizationButtonPrice"), Sprite::Create("CustomizationButtonSelect"),
                             Sprite::Create("CustomizationButtonDeselect"),
                             Sprite::Create("CustomizationButtonUnavailable")};
  for (GameObject* region : {component->priceRegion.Get(), component->selectRegion.Get(),
                             component->deselectRegion.Get(), component->unavailableRegion.Get()})
    region->SetActive(false);
  return component;
}

}  // namespace cv
