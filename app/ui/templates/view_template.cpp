/*
 * Makes the pieces that view templates are put together from: the root with its canvas, plain
 * nodes, texts, images, buttons, toggles and backdrops. Node creates and places the object, and
 * the other helpers add a graphic to it and, where needed, a control that points at that graphic.
 * Siblings draw in their order under the parent, so the order of calls decides what covers what;
 * AddBackdrop alone moves itself to the front of that order.
 */
#include "app/ui/templates/view_template.h"
#include "platform/render/sprite.h"

namespace cv {

CanvasGroup* ViewTemplate::MakeRoot(GameObject& root, const RootOptions& options) {
  auto* rect = root.AddComponent<RectTransform>();
  // Anchors in the parent's corners and no extra size make the root follow its parent's size.
  rect->SetAnchors(Vector2::zero(), Vector2::one());
  rect->SetSizeDelta(Vector2::zero());
  auto* canvas = root.AddComponent<Canvas>();
  // Without the override, a canvas nested in another view would ignore its own sorting order.
  canvas->SetOverrideSorting(true);
  canvas->SetSortingOrder(options.sortingOrder);
  // Screens are laid out for 1280 x 720. Another screen size scales the
  // whole layout so that all of it shows; the longer side gets the room left.
  auto* scaler = root.AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1280.0f, 720.0f};
  // Expand takes the smaller of the two scales. On 1600 x 720 these are 1.25 and 1, so the scale
  // is 1 and the layout has 1600 x 720 units, 320 of them spare width.
  scaler->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
  // A nested canvas needs its own raycaster, or the controls on it get no touches.
  root.AddComponent<GraphicRaycaster>();
  return options.fades ? root.AddComponent<CanvasGroup>() : nullptr;
}

RectTransform* ViewTemplate::Node(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  GameObject* go = GameObject::Create(name, parent);
  auto* rect = go->AddComponent<RectTransform>();
  rect->SetSizeDelta(size);
  rect->SetAnchoredPosition(position);
  return rect;
}

RectTransform* ViewTemplate::Stretch(const std::string& name, Transform* parent) {
  RectTransform* rect = Node(name, parent, Vector2::zero(), Vector2::zero());
  // With the anchors spread, the size counts as a difference from the parent's, so the zero given
  // to Node now means exactly as large.
  rect->SetAnchors(Vector2::zero(), Vector2::one());
  return rect;
}

// Keeps its place among the siblings, unlike AddBackdrop, so it must be added before whatever is
// to show over it.
Image* ViewTemplate::AddPageBackdrop(Transform* parent) {
  auto* backdrop = Stretch("Backdrop", parent)->gameObject()->AddComponent<Image>();
  backdrop->SetColor(Color(0.06f, 0.10f, 0.16f, 0.94f));
  return backdrop;
}

Text* ViewTemplate::AddText(const std::string& name, Transform* parent, const std::string& text, Vector2 position,
                            Vector2 size) {
  RectTransform* rect = Node(name, parent, position, size);
  auto* label = rect->gameObject()->AddComponent<Text>();
  label->SetText(text);
  label->alignment = TextAnchor::MiddleCenter;
  label->raycastTarget = false;
  return label;
}

Image* ViewTemplate::AddImage(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  RectTransform* rect = Node(name, parent, position, size);
  return rect->gameObject()->AddComponent<Image>();
}

// Each call makes a new sprite, so setting the borders touches no other; a caller that uses the
// art often should keep the result, as AddButton does.
SpritePtr ViewTemplate::SlicedArt(const std::string& art) {
  SpritePtr sprite = Sprite::Create(art);
  for (float& side : sprite->border) side = 16.0f;
  return sprite;
}

// Lies behind only what is added to the parent after it, so call this before adding the picture.
Image* ViewTemplate::AddGlow(const std::string& name, Transform* parent, Vector2 position, Vector2 size, Color tint) {
  Image* glow = AddImage(name, parent, position, size);
  glow->SetSprite(Sprite::Create("glow", 144, 144));
  glow->SetColor(tint);
  glow->raycastTarget = false;
  return glow;
}

Button* ViewTemplate::AddButton(const std::string& name, Transform* parent, const std::string& label,
                                Vector2 position, Vector2 size, Text** labelOut) {
  RectTransform* rect = Node(name, parent, position, size);
  auto* image = rect->gameObject()->AddComponent<Image>();
  // A light panel with a rim, so a button reads as one; its corners keep
  // their shape at any size.
  static const SpritePtr panel = SlicedArt("button_panel");
  image->SetSprite(panel);
  image->type = Image::Type::Sliced;
  auto* button = rect->gameObject()->AddComponent<Button>();
  button->targetGraphic = image;
  // The label covers the whole button but takes no touches, so they reach the image below it.
  Text* text = AddText("Text", rect->transform(), label, Vector2::zero(), size);
  // Dark on the plain (white) button, or the label cannot be read.
  text->SetColor(Color(0.2f, 0.2f, 0.2f, 1.0f));
  if (labelOut) *labelOut = text;
  return button;
}

Button* ViewTemplate::AddBackdrop(const std::string& name, Transform* parent) {
  RectTransform* rect = Stretch(name, parent);
  // Puts it behind children added earlier as well, so they stay visible and get their touches
  // first.
  rect->transform()->SetAsFirstSibling();
  auto* image = rect->gameObject()->AddComponent<Image>();
  image->SetColor(Color(0.0f, 0.0f, 0.0f, 0.6f));
  auto* button = rect->gameObject()->AddComponent<Button>();
  button->targetGraphic = image;
  // A press must not tint the dimmed area, which fills the whole parent.
  button->transition = Selectable::Transition::None;
  return button;
}

Toggle* ViewTemplate::AddToggle(const std::string& name, Transform* parent, const std::string& label,
                                Vector2 position, Vector2 size, Text** labelOut) {
  RectTransform* rect = Node(name, parent, position, size);
  auto* background = rect->gameObject()->AddComponent<Image>();
  auto* toggle = rect->gameObject()->AddComponent<Toggle>();
  toggle->targetGraphic = background;
  // Counted from the left edge: at a width of 300 the centre is -130, and the mark runs from -145
  // to -115.
  Image* check = AddImage("Checkmark", rect->transform(), {-size.x * 0.5f + 20.0f, 0.0f}, {30.0f, 30.0f});
  check->raycastTarget = false;
  toggle->graphic = check;
  Text* text = AddText("Text", rect->transform(), label, Vector2::zero(), size);
  // Dark on the plain (white) button, or the label cannot be read.
  text->SetColor(Color(0.2f, 0.2f, 0.2f, 1.0f));
  if (labelOut) *labelOut = text;
  return toggle;
}

}  // namespace cv
