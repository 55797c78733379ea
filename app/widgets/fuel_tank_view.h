/*
 * Holds a fuel gauge's three fill images and two pairs of sprites. A setup call picks a pair and
 * hands it to SetSprites, which changes the art only. The levels go separately through SetFill,
 * one image at a time.
 */
#pragma once
// The fuel tank: its art for ten or twelve charges and three fill levels.
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "platform/ui/graphic.h"

namespace cv {

class FuelTankView : public Component {
 public:
  SpritePtr fullTenChargesSprite;
  SpritePtr fullTenChargesWithGlowSprite;
  SpritePtr fullTwelveChargesSprite;
  SpritePtr fullTwelveChargesWithGlowSprite;
  Ref<Image> fuelBlinkingFillImage;
  Ref<Image> fuelGlowFillImage;
  Ref<Image> fuelFillImage;

  void SetupWithTenCharges() { SetSprites(fullTenChargesSprite, fullTenChargesWithGlowSprite); }
  void SetupWithTwelveCharges() { SetSprites(fullTwelveChargesSprite, fullTwelveChargesWithGlowSprite); }
  void ZeroFill();
  // Fill amounts from 0 to 1.
  void SetFillRatio(float ratio) { SetFill(fuelFillImage, ratio); }
  void SetBlinkingFillRatio(float ratio) { SetFill(fuelBlinkingFillImage, ratio); }
  void SetGlowFillRatio(float ratio) { SetFill(fuelGlowFillImage, ratio); }

 private:
  void SetSprites(const SpritePtr& full, const SpritePtr& glow);
  // Skips an image that isn't set, so a tank lacking one layer still drives the others. The ratio
  // is passed on unclamped.
  static void SetFill(const Ref<Image>& image, float ratio) {
    if (image) image->SetFillAmount(ratio);
  }
};

}  // namespace cv
