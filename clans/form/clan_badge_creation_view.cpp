/*
 * Runs the badge editor's popup: fades it in and out, turns button clicks into the view's close
 * and confirm events, and fills or clears two grids of cells cloned from templates. The view
 * chooses no images or colours itself; its caller asks for a cell at a position and sets up the
 * item it gets back. Registration comes first, because the view's builder looks up the cell
 * templates by name.
 */
#include "clans/form/clan_badge_creation_view.h"

#include "app/ui/popups/popup_fade.h"
#include "app/ui/templates/dark_buttons.h"
#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "shell/text/localization.h"

namespace cv {

namespace {

// Both steps are the cell size plus 8: 72 + 8 for images and 52 + 8 for colours.
constexpr float kSpriteStep = 80.0f;
constexpr float kColorStep = 60.0f;

void DestroyChildren(RectTransform* grid) {
  if (!grid) return;
  // Gone from view now, destroyed at the end of the frame.
  Transform* t = grid->transform();
  // Walks from the last child to the first, so the remaining indices stay valid even if a child
  // leaves the list on the way. Old cells may share the grid with new ones until the frame ends,
  // which does no harm as they are inactive and new cells are placed by the position passed in,
  // not by child count.
  for (int i = t->childCount() - 1; i >= 0; --i) {
    GameObject* child = t->GetChild(i)->gameObject();
    child->SetActive(false);
    Destroy(child);
  }
}

// Clones the template into the grid and places it row by row. With 6 columns and a step of 80,
// position 8 is column 2 of row 1, at (160, -80); y is negative because rows grow downwards from
// the cell's top left anchor. Returns null when the template, the grid or the clone is missing, so
// callers must check.
template <typename T>
T* AddCell(const T* templ, RectTransform* grid, int position, int columns, float step) {
  if (!templ || !grid) return nullptr;
  T* item = Instantiate(templ, grid->transform());
  if (!item) return nullptr;
  item->gameObject()->SetActive(true);
  if (auto* rect = item->template GetComponent<RectTransform>())
    rect->SetAnchoredPosition({step * static_cast<float>(position % columns), -step * static_cast<float>(position / columns)});
  return item;
}

}  // namespace

void ClanBadgeCreationView::Show() {
  gameObject()->SetActive(true);
  // Hide switches the preview off on its own, so activating the root alone would not bring it
  // back.
  if (badgeView) badgeView->gameObject()->SetActive(true);
  fade_ = PopupFadeIn(canvasGroup.Get());
}

void ClanBadgeCreationView::Hide(std::function<void()> onCompletion) {
  if (badgeView) badgeView->gameObject()->SetActive(false);
  // Hands over the tween kept from the last Show or Hide, so the fade-out knows of a fade that may
  // still be running.
  fade_ = PopupFadeOutAndHide(gameObject(), canvasGroup.Get(), fade_, std::move(onCompletion));
}

ClanBadgeSpriteItem* ClanBadgeCreationView::AddSpriteItem(int position) {
  return AddCell(spriteItemTemplate, spriteGridTransform.Get(), position, kSpriteColumns, kSpriteStep);
}

ClanBadgeColorItem* ClanBadgeCreationView::AddColorItem(int position) {
  return AddCell(colorItemTemplate, colorsGridTransform.Get(), position, kColorColumns, kColorStep);
}

void ClanBadgeCreationView::ClearSpriteGrid() { DestroyChildren(spriteGridTransform.Get()); }
void ClanBadgeCreationView::ClearColorGrid() { DestroyChildren(colorsGridTransform.Get()); }

// Each listener captures this and is removed in OnDisable, so a popup shown repeatedly raises its
// events once per click. The close button and the backdrop both raise OnClose, and a listener
// cannot tell them apart.
void ClanBadgeCreationView::OnEnable() {
  RegularView::OnEnable();
  if (confirmLabel) confirmLabel->SetText(LocalizationService::Localize("confirm", LocalizationPreprocess::AllUpperCase));
  if (closeButton) closeToken_ = closeButton->onClick.AddListener([this] { OnClose.Raise(); });
  if (backdrop) backdropToken_ = backdrop->onClick.AddListener([this] { OnClose.Raise(); });
  if (confirmButton) confirmToken_ = confirmButton->onClick.AddListener([this] { OnConfirm.Raise(); });
}

void ClanBadgeCreationView::OnDisable() {
  if (closeButton) closeButton->onClick.RemoveListener(closeToken_);
  if (backdrop) backdrop->onClick.RemoveListener(backdropToken_);
  if (confirmButton) confirmButton->onClick.RemoveListener(confirmToken_);
  closeToken_ = backdropToken_ = confirmToken_ = 0;
  RegularView::OnDisable();
}

void RegisterClanBadgeCreationViewTemplate() {
  // Must precede any building of the view, whose builder fetches both cell templates by name.
  RegisterClanBadgeItemTemplates();
  RegisterViewTemplate<ClanBadgeCreationView>(
      ClanBadgeCreationView::TemplateName,
      [](GameObject& root, ClanBadgeCreationView& view) {
        Transform* t = root.transform();
        view.backdrop = ViewTemplate::AddBackdrop("Backdrop", t);
        view.backdrop->gameObject()->GetComponent<Image>()->SetColor(Color(0.0f, 0.0f, 0.0f, 0.6f));
        RectTransform* panel = ViewTemplate::Node("Panel", t, {0.0f, 0.0f}, {1000.0f, 600.0f});
        // The group sits on the panel, not on the root, so its fade does not cover the backdrop,
        // which is a sibling of the panel.
        view.canvasGroup = panel->gameObject()->AddComponent<CanvasGroup>();
        Transform* p = panel->transform();
        ViewTemplate::AddImage("Background", p, {0.0f, 0.0f}, {1000.0f, 600.0f})
            ->SetColor(Color(0.08f, 0.12f, 0.2f, 0.98f));
        view.closeButton = DarkButtons::AddClose("CloseButton", p, {455.0f, 255.0f}, {70.0f, 70.0f});
        RectTransform* preview = ViewTemplate::Node("Preview", p, {-330.0f, 60.0f}, {220.0f, 220.0f});
        view.badgeView = AddClanBadgeView(preview);
        view.spriteTypeWidget = ViewTemplate::AddOptionsWidget("SpriteType", p, {170.0f, 235.0f}, {420.0f, 70.0f});
        // Six columns from the top left corner of each grid.
        RectTransform* sprites = ViewTemplate::Node("Sprites", p, {170.0f, 80.0f}, {480.0f, 240.0f});
        sprites->SetPivot({0.5f, 0.5f});
        // A node of zero size at half the area's width and height from its centre, so a cell's top
        // left anchor falls exactly on the corner. The 480 by 240 area holds 6 columns and 3 rows
        // of 80; position 18 and beyond would land below it.
        view.spriteGridTransform = ViewTemplate::Node("Grid", sprites->transform(), {-240.0f, 120.0f}, {0.0f, 0.0f});
        RectTransform* colors = ViewTemplate::Node("Colors", p, {170.0f, -170.0f}, {360.0f, 120.0f});
        // The same layout with a step of 60: 360 by 120 holds 6 columns and 2 rows, or 12 colours.
        view.colorsGridTransform = ViewTemplate::Node("Grid", colors->transform(), {-180.0f, 60.0f}, {0.0f, 0.0f});
        Text* confirmLabel = nullptr;
        // The caption is left empty here because OnEnable sets the localized text; the button
        // hands its label back through the last argument.
        view.confirmButton = ViewTemplate::AddButton("ConfirmButton", p, "", {-330.0f, -200.0f}, {260.0f, 80.0f},
                                                     &confirmLabel);
        view.confirmButton->gameObject()->GetComponent<Image>()->SetColor(Color(0.95f, 0.75f, 0.2f, 1.0f));
        view.confirmLabel = confirmLabel;
        view.spriteItemTemplate = Templates::Get<ClanBadgeSpriteItem>(ClanBadgeSpriteItem::TemplateName);
        view.colorItemTemplate = Templates::Get<ClanBadgeColorItem>(ClanBadgeColorItem::TemplateName);
      },
      ViewTemplate::RootOptions{.sortingOrder = 0, .fades = false});
}

}  // namespace cv
