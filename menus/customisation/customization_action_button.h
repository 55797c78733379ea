#pragma once
// The customisation screen's buy / equip / remove button:
//
//   state 0  price        tap -> OnDecalPurchaseButtonClicked
//   state 1  select       tap -> OnDecalSelectButtonClicked
//   state 2  deselect     tap -> OnDecalDeselectButtonClicked
//   state 3  unavailable  (equipped elsewhere, or expired but still marked) nothing
//
// A tap blocks the button for half a second, so a double tap is one action.
#include <array>
#include <cstdint>
#include <string>

#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/math/vector2.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class CustomizationActionButton final : public Component {
 public:
  static constexpr float TimeToBeClickableAgain = 0.5f;

  std::array<SpritePtr, 4> buttonColors;
  Ref<GameObject> priceRegion, selectRegion, deselectRegion, unavailableRegion;
  Ref<Text> priceValue;
  Ref<Button> button;
  Ref<Image> background;
  int state = 0;

  Event<> OnDecalPurchaseButtonClicked, OnDecalSelectButtonClicked, OnDecalDeselectButtonClicked;

  void SetPurchasableState(std::int64_t price, bool isHardPurchase);
  void SetOwnedState(bool equipped, bool equippedToCurrentAircraft);
  void SetupClickHandler();
  void RemoveClickHandler();
  void OnClick();

  static CustomizationActionButton* AddButton(const std::string& name, Transform* parent, Vector2 position);

 private:
  void Show(bool price, bool select, bool deselect, bool unavailable);
  Routine MakeButtonInteractable();
  EventToken clickToken_ = 0;
};

}  // namespace cv
