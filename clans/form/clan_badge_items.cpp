/*
 * Defines the two kinds of cell in the badge editor's grids, one showing an image and one a
 * colour, and registers the templates they are cloned from. A click only raises the cell's index;
 * the cell does not mark itself, so whoever listens must call SetSelected on both the old and the
 * new choice.
 */
#include "clans/form/clan_badge_items.h"

#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/ui/rect_transform.h"

namespace cv {

namespace {

constexpr float kBadgeCell = 72.0f;
constexpr float kColorCell = 52.0f;

// Anchor and pivot are both the parent's top left corner, so an anchored position of (80, -80)
// puts the cell's own corner 80 right and 80 down.
RectTransform* CellRoot(GameObject& root, float size) {
  auto* rect = root.AddComponent<RectTransform>();
  rect->SetSizeDelta({size, size});
  rect->SetAnchorMin({0.0f, 1.0f});
  rect->SetAnchorMax({0.0f, 1.0f});
  rect->SetPivot({0.0f, 1.0f});
  return rect;
}

// A frame around the cell, shown when selected.
GameObject* AddSelectionMark(Transform* parent, float size) {
  // Overhangs the cell by 4 on each side, so a 72 cell gets an 80 frame, as wide as the grid's
  // step.
  RectTransform* mark = ViewTemplate::Node("Selected", parent, {0.0f, 0.0f}, {size + 8.0f, size + 8.0f});
  auto* image = mark->gameObject()->AddComponent<Image>();
  image->SetColor(Color(1.0f, 0.85f, 0.3f, 1.0f));
  image->raycastTarget = false;
  // Kept behind its siblings, so only the overhanging rim shows around the button.
  mark->transform()->SetAsFirstSibling();
  mark->gameObject()->SetActive(false);
  return mark->gameObject();
}

}  // namespace

void ClanBadgeSpriteItem::Setup(int idx, SpritePtr iconSprite, bool isSelected) {
  index = idx;
  if (icon) icon->SetSprite(std::move(iconSprite));
  SetSelected(isSelected);
}

void ClanBadgeSpriteItem::SetSelected(bool isSelected) {
  if (background) {
    // With neither sprite set, the button's present image stays and only the tint changes. With
    // just one set, the other state assigns a null sprite.
    if (bgNormal || bgHighlight) background->SetSprite(isSelected ? bgHighlight : bgNormal);
    background->SetColor(isSelected ? Color(0.3f, 0.42f, 0.62f, 1.0f) : Color(0.14f, 0.2f, 0.3f, 1.0f));
  }
  if (selected) selected->SetActive(isSelected);
}

void ClanBadgeSpriteItem::OnEnable() {
  // The index is read at click time, so a Setup made after enabling still takes effect.
  if (button) clickToken_ = button->onClick.AddListener([this] { OnClick.Raise(index); });
}

void ClanBadgeSpriteItem::OnDisable() {
  if (button) button->onClick.RemoveListener(clickToken_);
  clickToken_ = 0;
}

void ClanBadgeColorItem::Setup(int idx, const Color& color, bool isSelected) {
  index = idx;
  if (colorImage) colorImage->SetColor(color);
  SetSelected(isSelected);
}

void ClanBadgeColorItem::SetSelected(bool isSelected) {
  if (selected) selected->SetActive(isSelected);
}

void ClanBadgeColorItem::OnEnable() {
  if (button) clickToken_ = button->onClick.AddListener([this] { OnClick.Raise(index); });
}

void ClanBadgeColorItem::OnDisable() {
  if (button) button->onClick.RemoveListener(clickToken_);
  clickToken_ = 0;
}

void RegisterClanBadgeItemTemplates() {
  Templates::Register(ClanBadgeSpriteItem::TemplateName, [](GameObject& root) {
    CellRoot(root, kBadgeCell);
    auto* item = root.AddComponent<ClanBadgeSpriteItem>();
    Transform* t = root.transform();
    item->selected = AddSelectionMark(t, kBadgeCell);
    item->button = ViewTemplate::AddButton("Button", t, "", {0.0f, 0.0f}, {kBadgeCell, kBadgeCell});
    item->background = item->button->gameObject()->GetComponent<Image>();
    item->icon = ViewTemplate::AddImage("Icon", t, {0.0f, 0.0f}, {kBadgeCell - 12.0f, kBadgeCell - 12.0f});
    // The icon lies over the button, so it must let clicks through to it.
    item->icon->raycastTarget = false;
  });
  Templates::Register(ClanBadgeColorItem::TemplateName, [](GameObject& root) {
    CellRoot(root, kColorCell);
    auto* item = root.AddComponent<ClanBadgeColorItem>();
    Transform* t = root.transform();
    item->selected = AddSelectionMark(t, kColorCell);
    item->button = ViewTemplate::AddButton("Button", t, "", {0.0f, 0.0f}, {kColorCell, kColorCell});
    // The button's own image is the colour swatch, so selection must not tint it and is shown by
    // the frame alone.
    item->colorImage = item->button->gameObject()->GetComponent<Image>();
  });
}

}  // namespace cv
