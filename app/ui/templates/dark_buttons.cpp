/*
 * Restyles plain buttons for dark screens with a sliced panel, light lettering, a tint or an icon
 * in place of the label. The Add methods create a button with an empty label, dress it and then
 * lay the icon over it. The label is found as the child named "Text" and skipped when absent,
 * whereas the button's Image must exist.
 */
#include "app/ui/templates/dark_buttons.h"

#include <algorithm>

#include "app/ui/templates/view_template.h"
#include "platform/render/sprite.h"

namespace cv {

namespace {

const Color kLightInk(0.93f, 0.95f, 0.98f, 1.0f);
const Color kBuyGreen(0.2f, 0.7f, 0.35f, 1.0f);

// The mark drawn over the panel in place of the label.
void ReplaceLabel(Button& button, const char* art, float scale, float turn) {
  if (Transform* label = button.transform()->Find("Text")) label->gameObject()->SetActive(false);
  const Vector2 size = button.GetComponent<RectTransform>()->sizeDelta();
  // Sized from the shorter side, so the mark stays square and inside the button: 80 by 80 at a
  // scale of 0.5 gives a mark of 40.
  const float side = std::min(size.x, size.y) * scale;
  Image* mark = ViewTemplate::AddImage("Mark", button.transform(), Vector2::zero(), {side, side});
  mark->SetSprite(Sprite::Create(art));
  // The mark covers the middle of the button and must not catch the taps meant for it.
  mark->raycastTarget = false;
  if (turn != 0.0f) mark->transform()->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, turn));
}

}  // namespace

const SpritePtr& DarkButtons::Panel() {
  // Built on the first call and shared from then on, so the returned reference stays valid.
  static const SpritePtr panel = ViewTemplate::SlicedArt("hub_panel");
  return panel;
}

void DarkButtons::Dress(Button& button) {
  auto* image = button.GetComponent<Image>();
  image->SetSprite(Panel());
  image->type = Image::Type::Sliced;
  LightenLabel(button);
}

void DarkButtons::LightenLabel(Button& button) {
  if (Transform* label = button.transform()->Find("Text"))
    if (auto* text = label->GetComponent<Text>()) text->SetColor(kLightInk);
}

void DarkButtons::Tint(Button& button, Color colour) {
  button.GetComponent<Image>()->SetColor(colour);
  LightenLabel(button);
}

void DarkButtons::DressGreen(Button& button) { Tint(button, kBuyGreen); }

void DarkButtons::DressArrow(Button& button, bool back) {
  Dress(button);
  // One drawing serves both directions, turned by 180 degrees for back.
  ReplaceLabel(button, "icon_arrow_light", 0.55f, back ? 180.0f : 0.0f);
}

Button* DarkButtons::AddArrow(const std::string& name, Transform* parent, Vector2 position, Vector2 size, bool back) {
  Button* button = ViewTemplate::AddButton(name, parent, "", position, size);
  DressArrow(*button, back);
  return button;
}

Button* DarkButtons::AddClose(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  Button* button = ViewTemplate::AddButton(name, parent, "", position, size);
  Dress(*button);
  ReplaceLabel(*button, "icon_close_light", 0.5f, 0.0f);
  return button;
}

}  // namespace cv
