#pragma once
// The flare button: usable only while a missile is on its way to the jet,
// highlighted once the closest one comes within the flares' reach; shows the
// flares left and the cool-down.
#include <string>

#include "combat/data/jet_tuning_data.h"
#include "combat/jets/targeting.h"
#include "combat/weapons/flare_component.h"
#include "hud/player_hud_sub_view.h"
#include "match/net/input_component.h"
#include "platform/core/event.h"
#include "platform/math/color.h"
#include "platform/render/sprite.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

struct HudConsumable;

class FlareButton : public PlayerHudSubView {
 public:
  Event<> OnFlareUsed;
  const FlareData* flareData = nullptr;
  Ref<Image> buttonBg;
  Ref<Image> icon;
  Ref<Text> amountText;
  Ref<Text> cooldownText;
  Ref<Button> button;
  Ref<GameObject> highlight;
  SpritePtr normalBg;
  SpritePtr highlightBg;
  Ref<InputComponent> inputComponent;
  Ref<FlareComponent> flareComponent;
  Ref<TargetableComponent> targetableComponent;
  Color disabledColor{1.0f, 1.0f, 1.0f, 0.5f};

  // `flare` may be null: the authored icon stays.
  void Setup(const HudConsumable* flare, InputComponent* input, FlareComponent* flares, TargetableComponent* targetable);
  void SetAmount(int amount);
  void UpdateAmount(const std::string& flareId);
  void Press();

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  void Unsubscribe();
  EventToken clickToken_ = 0;
  EventToken shotToken_ = 0;
};

}  // namespace cv
