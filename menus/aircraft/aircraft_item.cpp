/*
 * Fills, refreshes and builds the cards shown in the item strips, along with the strip itself. The
 * full setups start with BaseSetup, which stores the id, picture, name and tap handler, and then
 * set the lock, background and badge state; the refreshes change only the latter and leave the
 * identity alone. A tap raises ItemSelected with the stored id. AuthorCard creates the child nodes
 * and art that the setups later write to, and most writes check their target first, so a card
 * lacking some of those parts can still be set up.
 */
#include "menus/aircraft/aircraft_item.h"

#include <array>

#include "shell/text/localization.h"
#include "app/ui/lists/snap_scroll.h"
#include "app/ui/templates/view_template.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"

namespace cv {
namespace {

// The key names a localised format that takes one number, so word order stays with the
// translation.
std::string WithNumber(const char* key, int value) {
  const std::array<FormatArg, 1> args{FormatArg(value)};
  return LocalizationService::Localize(key, LocalizationPreprocess::None, args);
}

void Show(const Ref<Text>& text, bool shown) {
  if (text) text->gameObject()->SetActive(shown);
}

}  // namespace

void AircraftItem::BaseSetup(const std::string& id, const std::string& itemName, SpritePtr sprite) {
  itemId = id;
  if (aircraftImage) {
    // A null sprite hides the picture instead of leaving the previous item's on show. The null
    // test has to come before the move below, which empties the pointer.
    aircraftImage->gameObject()->SetActive(sprite != nullptr);
    if (sprite) aircraftImage->SetSprite(std::move(sprite));
  }
  if (button) {
    // A card can be set up more than once. Without this, each setup would add another listener and
    // one tap would raise the event several times.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([this] { OnClick(); });
  }
  if (nameLabel) nameLabel->SetText(itemName);
}

void AircraftItem::ShowStatusBackground(bool isSelected, bool shown) {
  if (!statusBackgroundImage) return;
  statusBackgroundImage->gameObject()->SetActive(shown);
  // The selected art wins over the active one: an owned and selected card gets selectedBgSprite,
  // while an owned but unselected card gets activeBgSprite.
  statusBackgroundImage->SetSprite(isSelected ? selectedBgSprite : activeBgSprite);
}

// Writes both the on and the off state of every part, so a reused card keeps nothing from its
// earlier state. Unlocking, for instance, restores full opacity and clears the grey material.
void AircraftItem::SetupWithFlags(bool isLocked, bool isSelected, bool isOwned, bool showBadge) {
  SetLockPanelVisibility(isLocked);
  if (canvasGroup) canvasGroup->SetAlpha(isLocked ? LockedOpacity : UnlockedOpacity);
  if (aircraftImage) aircraftImage->SetMaterial(isLocked ? GrayscaleMaterial : nullptr);
  // Selection alone is enough to show the background, so an aircraft that is focused but not yet
  // bought is still marked.
  ShowStatusBackground(isSelected, isSelected || isOwned);
  if (badgeObject) badgeObject->SetActive(showBadge);
}

void AircraftItem::Setup(const std::string& id, const std::string& itemName, int power, int tier, SpritePtr sprite,
                         bool isLocked, bool isSelected, bool isOwned, bool showBadge) {
  BaseSetup(id, itemName, std::move(sprite));
  SetupWithFlags(isLocked, isSelected, isOwned, showBadge);
  if (tierLabel) tierLabel->SetText(WithNumber("tierX", tier));
  if (powerLabel) powerLabel->SetText(WithNumber("powerX", power));
  Show(powerLabel, false);
}

void AircraftItem::SetupAircraftItem(const std::string& id, const std::string& itemName, int level, bool isSelected,
                                     bool showBadge, bool isOwned, SpritePtr sprite) {
  BaseSetup(id, itemName, std::move(sprite));
  SetupWithFlags(false, isSelected, isOwned, showBadge);
  if (tierLabel) tierLabel->SetText(WithNumber("levelX", level));
  // The label may have been hidden by an earlier customisation setup of the same card.
  Show(tierLabel, true);
  Show(powerLabel, false);
}

// Ownership is accepted but has no effect on the look; being applied takes its place in deciding
// whether the background shows.
void AircraftItem::SetupCustomizationItem(const std::string& id, const std::string& itemName, bool isSelected,
                                          bool showBadge, bool isApplied, bool /*isOwned*/, SpritePtr sprite) {
  BaseSetup(id, itemName, std::move(sprite));
  Show(tierLabel, false);
  Show(powerLabel, false);
  SetLockPanelVisibility(false);
  if (canvasGroup) canvasGroup->SetAlpha(UnlockedOpacity);
  if (aircraftImage) aircraftImage->SetMaterial(nullptr);
  ShowStatusBackground(isSelected, isSelected || isApplied);
  if (badgeObject) badgeObject->SetActive(showBadge);
}

void AircraftItem::SetupPaintJobItem(const std::string& id, int tier, const std::string& itemName, bool isSelected,
                                     bool showBadge, bool isApplied, bool isOwned, SpritePtr sprite) {
  SetupCustomizationItem(id, itemName, isSelected, showBadge, isApplied, isOwned, std::move(sprite));
  if (tierLabel) tierLabel->SetText(WithNumber("tierX", tier));
  // Has to follow SetupCustomizationItem, which hides the tier line.
  Show(tierLabel, true);
}

void AircraftItem::SetLockPanelVisibility(bool state) {
  if (lockedPanel) lockedPanel->SetActive(state);
}

// Passes the part as unlocked and owned, so its background is always shown and selection only
// picks the art. The name, picture and tap handler stay as the last full setup left them.
void AircraftItem::RefreshUpgradePart(int level, bool isSelected, bool showBadge) {
  if (tierLabel) tierLabel->SetText(WithNumber("levelX", level));
  SetupWithFlags(false, isSelected, true, showBadge);
}

void AircraftItem::RefreshPaintJobItem(bool isLocked, bool isSelected, bool /*isOwned*/, bool isApplied,
                                       bool showBadge) {
  SetupWithFlags(isLocked, isSelected, isApplied, showBadge);
  // Has to come after SetupWithFlags, which shows the panel for a locked card.
  SetLockPanelVisibility(false);
}

void AircraftItem::OnClick() {
  // With no listener the tap is dropped.
  if (!ItemSelected.Empty()) ItemSelected.Raise(itemId);
}

RectTransform* AircraftItem::Rect() const { return gameObject()->GetComponent<RectTransform>(); }

ScrollViewSelection* AircraftItem::AddCardStrip(const std::string& name, Transform* parent, Vector2 cardSize) {
  RectTransform* strip = ViewTemplate::Node(name, parent, {0.0f, -230.0f}, {1280.0f, 200.0f});
  auto* scrollRect = strip->gameObject()->AddComponent<ScrollRect>();
  scrollRect->vertical = false;
  // The selection glides the content itself; the scroll area must not pull it back.
  scrollRect->inertia = false;
  scrollRect->movementType = ScrollRect::MovementType::Unrestricted;
  RectTransform* content = ViewTemplate::Node("Content", strip->transform(), Vector2::zero(), cardSize);
  // The pivot on the left edge keeps that edge still while PlaceInStrip widens the content, so the
  // strip grows only to the right.
  content->SetPivot({0.0f, 0.5f});
  scrollRect->content = content;
  RectTransform* selector = ViewTemplate::Node("Selector", strip->transform(), Vector2::zero(), cardSize);
  auto* selection = strip->gameObject()->AddComponent<ScrollViewSelection>();
  selection->content = content;
  selection->selector = selector;
  selection->scrollRect = scrollRect;
  return selection;
}

// Cards sit at a fixed pitch of width plus spacing. For cards 200 wide and index 2, the centre is
// at 100 + 2 * 220 = 540 and the content becomes 3 * 200 + 2 * 20 = 640 wide, which is exactly the
// card's right edge. The content is sized from this index alone, so cards must be added in
// ascending order.
void AircraftItem::PlaceInStrip(RectTransform* card, RectTransform* content, int index) {
  if (!card || !content) return;
  const float width = card->sizeDelta().x;
  const float at = static_cast<float>(index);
  // Anchoring to the content's left edge keeps the cards already placed where they are when the
  // content widens.
  card->SetAnchors({0.0f, 0.5f}, {0.0f, 0.5f});
  card->SetAnchoredPosition({width * 0.5f + at * (width + StripSpacing), 0.0f});
  content->SetSizeDelta({(at + 1.0f) * width + at * StripSpacing, content->sizeDelta().y});
}

AircraftItem* AircraftItem::AddCard(const std::string& name, Transform* parent, Vector2 position, Vector2 size) {
  RectTransform* node = ViewTemplate::Node(name, parent, position, size);
  auto* card = node->gameObject()->AddComponent<AircraftItem>();
  AuthorCard(card, size);
  return card;
}

// Children are created from back to front, so moving a block here changes what covers what.
// Offsets and most sizes are derived from the card's size: a card 200 by 160 gets a picture of 160
// by 80, raised by 10.
void AircraftItem::AuthorCard(AircraftItem* card, Vector2 size) {
  GameObject* node = card->gameObject();
  card->canvasGroup = node->AddComponent<CanvasGroup>();
  Transform* t = node->transform();
  // The plain card under the status art, which shows only for an owned,
  // applied or selected item: any other card still has a face to read on.
  Image* face = ViewTemplate::AddImage("Face", t, Vector2::zero(), size);
  face->SetSprite(Sprite::Create("CardIdle"));
  face->raycastTarget = false;
  card->statusBackgroundImage = ViewTemplate::AddImage("StatusBackground", t, Vector2::zero(), size);
  card->statusBackgroundImage->raycastTarget = false;
  card->button = ViewTemplate::AddButton("Button", t, "", Vector2::zero(), size);
  // A tap target only: the status background under it is the card's face.
  card->button->GetComponent<Image>()->SetColor(Color(1.0f, 1.0f, 1.0f, 0.0f));
  card->aircraftImage = ViewTemplate::AddImage("Picture", t, {0.0f, 10.0f}, {size.x * 0.8f, size.y * 0.5f});
  // The picture lies over the button, so it must let taps through to it.
  card->aircraftImage->raycastTarget = false;
  card->nameLabel = ViewTemplate::AddText("Name", t, "", {0.0f, -size.y * 0.3f}, {size.x, 30.0f});
  card->tierLabel = ViewTemplate::AddText("Tier", t, "", {0.0f, size.y * 0.38f}, {size.x, 30.0f});
  card->powerLabel = ViewTemplate::AddText("Power", t, "", {0.0f, -size.y * 0.42f}, {size.x, 30.0f});
  RectTransform* lock = ViewTemplate::Node("LockedPanel", t, Vector2::zero(), size);
  Image* padlock = ViewTemplate::AddImage("Lock", lock->transform(), Vector2::zero(), {40.0f, 40.0f});
  padlock->raycastTarget = false;
  padlock->SetSprite(Sprite::Create("icon-lock"));
  // The lock panel and the badge start hidden, so a card that has not been set up yet shows
  // neither.
  lock->gameObject()->SetActive(false);
  card->lockedPanel = lock->gameObject();
  RectTransform* badge = ViewTemplate::Node("Badge", t, {size.x * 0.4f, size.y * 0.4f}, {24.0f, 24.0f});
  badge->gameObject()->SetActive(false);
  card->badgeObject = badge->gameObject();
  card->activeBgSprite = Sprite::Create("CardActive");
  card->selectedBgSprite = Sprite::Create("CardSelected");
  // Kept ready on the card because SetupWithFlags swaps it onto the picture when the item is
  // locked.
  card->GrayscaleMaterial = std::make_shared<Material>("UI/Grayscale");
  card->GrayscaleMaterial->SetName("Grayscale");
}

}  // namespace cv
