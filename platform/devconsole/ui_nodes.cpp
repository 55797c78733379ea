/*
 * Builds the nodes that the console's pages are made of. Two placing helpers do the layout, one at
 * a fixed spot from the parent's top-left corner and one that stretches with the parent. The
 * label, button, field and toggle builders start from the first and add their components, leaving
 * listeners to the caller.
 */
#include "platform/devconsole/ui_nodes.h"

#include "platform/scene/game_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv::devconsole {

RectTransform* TopLeftNode(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  GameObject* go = GameObject::Create(name, parent);
  auto* rect = go->AddComponent<RectTransform>();
  rect->SetAnchors({0, 1}, {0, 1});
  rect->SetPivot({0, 1});
  rect->SetSizeDelta(size);
  // Positions count downwards while the anchored y grows upwards, hence the sign: a row at y = 40
  // is anchored at -40.
  rect->SetAnchoredPosition({position.x, -position.y});
  return rect;
}

RectTransform* FillNode(const std::string& name, Transform* parent, float inset) {
  GameObject* go = GameObject::Create(name, parent);
  auto* rect = go->AddComponent<RectTransform>();
  rect->SetAnchors({0, 0}, {1, 1});
  rect->SetOffsetMin({inset, inset});
  // The upper offsets count from the parent's top-right corner, so the inset has to be negative
  // here to pull those edges in.
  rect->SetOffsetMax({-inset, -inset});
  return rect;
}

Text* Label(const std::string& name, Transform* parent, const std::string& text, Vector2 position, Vector2 size,
            bool richText) {
  RectTransform* rect = TopLeftNode(name, parent, position, size);
  auto* label = rect->gameObject()->AddComponent<Text>();
  label->SetText(text);
  label->SetFontSize(18);
  label->SetColor(kTextColour);
  label->alignment = TextAnchor::MiddleLeft;
  label->supportRichText = richText;
  // Lets a click through to the button or field behind the text.
  label->raycastTarget = false;
  return label;
}

Button* ButtonNode(const std::string& name, Transform* parent, const std::string& label, Vector2 position,
                   Vector2 size, bool richText) {
  RectTransform* rect = TopLeftNode(name, parent, position, size);
  auto* image = rect->gameObject()->AddComponent<Image>();
  image->SetColor(kControlColour);
  auto* button = rect->gameObject()->AddComponent<Button>();
  button->targetGraphic = image;
  // Leaves a margin of 8 on both sides: a button 100 wide gets text 84 wide.
  Text* text = Label("Text", rect->transform(), label, {8, 0}, {size.x - 16, size.y}, richText);
  text->alignment = TextAnchor::MiddleCenter;
  return button;
}

InputField* FieldNode(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  RectTransform* rect = TopLeftNode(name, parent, position, size);
  auto* image = rect->gameObject()->AddComponent<Image>();
  image->SetColor(kControlColour);
  auto* field = rect->gameObject()->AddComponent<InputField>();
  field->targetGraphic = image;
  // Rich text is off, so tags typed into the field show as plain text.
  field->textComponent = Label("Text", rect->transform(), "", {8, 0}, {size.x - 16, size.y}, false);
  return field;
}

Toggle* ToggleNode(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  RectTransform* rect = TopLeftNode(name, parent, position, size);
  auto* background = rect->gameObject()->AddComponent<Image>();
  background->SetColor(kControlColour);
  auto* toggle = rect->gameObject()->AddComponent<Toggle>();
  toggle->targetGraphic = background;
  // The mark is a square made from the height less 6 above and below: a toggle 36 high gets a 24
  // by 24 mark at its left.
  RectTransform* check = TopLeftNode("Checkmark", rect->transform(), {6, 6}, {size.y - 12, size.y - 12});
  auto* mark = check->gameObject()->AddComponent<Image>();
  mark->SetColor(Color(0.4f, 0.9f, 0.5f, 1.0f));
  mark->raycastTarget = false;
  toggle->graphic = mark;
  return toggle;
}

}  // namespace cv::devconsole
