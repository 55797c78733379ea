#pragma once
// The selectable card of the item strips: an aircraft in the aircraft store,
// a part in the upgrade store, a paint job or decal in customisation. It
// shows a picture, a name, a tier or level line, a status background, a lock
// panel and a badge, and reports taps with its item id.
#include <string>

#include "app/ui/lists/snap_scroll.h"
#include "platform/core/event.h"
#include "platform/render/material.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {


class RectTransform;

class AircraftItem : public Component {
 public:
  static constexpr float LockedOpacity = 0.3f;
  static constexpr float UnlockedOpacity = 1.0f;
  // The colour of the words on a card.
  static constexpr Color CardInk{0.09f, 0.13f, 0.21f, 1.0f};

  Ref<Text> tierLabel, nameLabel, powerLabel;
  Ref<Image> aircraftImage;
  Ref<Image> statusBackgroundImage;
  Ref<GameObject> lockedPanel;
  Ref<CanvasGroup> canvasGroup;
  Ref<Button> button;
  SpritePtr activeBgSprite, selectedBgSprite;
  Ref<GameObject> badgeObject;
  MaterialPtr GrayscaleMaterial;
  std::string itemId;

  Event<const std::string&> ItemSelected;

  void BaseSetup(const std::string& id, const std::string& itemName, SpritePtr sprite);
  void SetupWithFlags(bool isLocked, bool isSelected, bool isOwned, bool showBadge);
  // An aircraft: the tier line shown, the power line hidden.
  void Setup(const std::string& id, const std::string& itemName, int power, int tier, SpritePtr sprite, bool isLocked,
             bool isSelected, bool isOwned, bool showBadge);
  // An upgradeable part, never locked.
  void SetupAircraftItem(const std::string& id, const std::string& itemName, int level, bool isSelected,
                         bool showBadge, bool isOwned, SpritePtr sprite);
  // A customisation: no tier, power or lock; the background marks selected or applied.
  void SetupCustomizationItem(const std::string& id, const std::string& itemName, bool isSelected, bool showBadge,
                              bool isApplied, bool isOwned, SpritePtr sprite);
  void SetupPaintJobItem(const std::string& id, int tier, const std::string& itemName, bool isSelected,
                         bool showBadge, bool isApplied, bool isOwned, SpritePtr sprite);
  void SetLockPanelVisibility(bool state);
  void RefreshUpgradePart(int level, bool isSelected, bool showBadge);
  // The applied state stands for the owned one; the lock panel is hidden
  // while a locked card keeps its opacity and grey picture.
  void RefreshPaintJobItem(bool isLocked, bool isSelected, bool isOwned, bool isApplied, bool showBadge);
  void OnClick();

  RectTransform* Rect() const;

  // A card as view templates author it, on a node of its own name.
  static AircraftItem* AddCard(const std::string& name, Transform* parent, Vector2 position, Vector2 size);
  // The parts of a card on the card's own node, for kinds of card that add their own.
  static void AuthorCard(AircraftItem* card, Vector2 size);
  // The strip of cards the aircraft, upgrade and customisation screens share:
  // a sideways scroll area under the hangar aircraft whose selection glides
  // the cards under a fixed selector.
  static ScrollViewSelection* AddCardStrip(const std::string& name, Transform* parent, Vector2 cardSize);
  // Adds a copy of a card template to a strip after the `count` cards already
  // there, left to right from the content's left edge, and grows the content
  // to hold it, so the strip can glide to the last card. None without a
  // template or a strip.
  template <typename TCard>
  static TCard* AddToStrip(ScrollViewSelection* strip, const TCard* cardTemplate, int& count);
  static constexpr float StripSpacing = 20.0f;

 private:
  static void PlaceInStrip(RectTransform* card, RectTransform* content, int index);
  void ShowStatusBackground(bool isSelected, bool shown);
};

template <typename TCard>
TCard* AircraftItem::AddToStrip(ScrollViewSelection* strip, const TCard* cardTemplate, int& count) {
  if (!cardTemplate || !strip || !strip->Content()) return nullptr;
  RectTransform* content = strip->Content();
  TCard* card = Instantiate(cardTemplate, content->transform());
  card->gameObject()->SetActive(true);
  PlaceInStrip(card->Rect(), content, count++);
  return card;
}

}  // namespace cv
