#pragma once
// The missile launch and switch buttons. A launch hands the shot for the
// current slot to the input (the missile system decides, when the shot
// comes due, whether a missile leaves); a switch advances the slot and lets
// the HUD change the icon, colour and name. Every frame the button shows
// whether the slot has a missile and a charge ready, the charges' reload
// and the ammunition.
#include <cstdint>
#include <functional>
#include <vector>

#include "combat/jets/targeting.h"
#include "combat/weapons/jet_missile_system.h"
#include "combat/weapons/missile_reload_component.h"
#include "hud/player_hud_sub_view.h"
#include "match/net/input_component.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/render/sprite.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

class MissileButtonView : public PlayerHudSubView {
 public:
  Event<> OnMissileButtonPressed;
  std::int32_t currentSlotIndex = 0;
  Ref<Image> buttonImage;
  Ref<Image> missileImage;
  Ref<Image> overlayImage;
  std::vector<Ref<Image>> chargeImages;
  Ref<Text> ammoText;
  Ref<Button> missileLaunchButton;
  Ref<Button> missileSwapButton;
  Ref<InputComponent> inputComponent;
  Ref<MissileReloadComponent> missileReloadComponent;
  Ref<TargetComponent> targetComponent;
  Ref<JetMissileSystem> jetMissileSystem;
  std::function<void()> swapMissileClickCallback;
  Color textColor{0.529f, 0.898f, 0.992f, 1.0f};

  void Setup(InputComponent* input, MissileReloadComponent* reload, TargetComponent* target,
             JetMissileSystem* missileSystem, std::function<void()> swapCallback);
  void ChangeMissileIconAndColor(const SpritePtr& iconSprite, const Color& newTextColor);
  void Launch();
  void Switch();

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  void Unsubscribe();
  EventToken launchToken_ = 0;
  EventToken swapToken_ = 0;
  EventToken shotToken_ = 0;
};

}  // namespace cv
