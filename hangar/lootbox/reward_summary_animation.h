#pragma once
// One tile of the lootbox summary: hidden when it first becomes active, then
// popped in by RewardMotionIn (the body and its light effects, then the icon
// and amount flashing in). Glow, pattern, shine and flare are optional.
#include <string>

#include "platform/math/animation_curve.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace cv {

class Transform;

class RewardSummaryAnimation final : public Component {
 public:
  Ref<Transform> AnimatedRewardBase;
  Ref<Image> RewardIcon;
  Ref<Image> RewardShine;
  Ref<Image> RewardGlow;
  Ref<Image> GlowPattern;
  // Ease the body's and the flare's scale over progress 0..1; linear without keys.
  AnimationCurve RewardBaseCurve;
  AnimationCurve FlareCurve;
  Ref<Transform> Flare;
  Ref<Image> RewardAmountBackground;
  Ref<Text> RewardAmount;
  Sequence RewardAnimSequence;

  static constexpr float BodySeconds = 0.8f;
  static constexpr float EffectSeconds = 1.0f;
  static constexpr float ShineSeconds = 0.4f;
  static constexpr float FlashSeconds = 0.5f;

  void RewardMotionIn();
  void SetSprite(SpritePtr sprite);
  void SetAmountText(const std::string& text);

 protected:
  void Awake() override;
  void OnDestroy() override { RewardAnimSequence.Kill(); }
};

}  // namespace cv
