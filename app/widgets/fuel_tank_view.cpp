/*
 * Empties the tank's three fill images together and swaps their art, giving the main and the
 * blinking image the same sprite.
 */
#include "app/widgets/fuel_tank_view.h"

namespace cv {

void FuelTankView::ZeroFill() {
  SetFillRatio(0.0f);
  SetBlinkingFillRatio(0.0f);
  SetGlowFillRatio(0.0f);
}

void FuelTankView::SetSprites(const SpritePtr& full, const SpritePtr& glow) {
  if (fuelFillImage) fuelFillImage->SetSprite(full);
  if (fuelBlinkingFillImage) fuelBlinkingFillImage->SetSprite(full);
  if (fuelGlowFillImage) fuelGlowFillImage->SetSprite(glow);
}

}  // namespace cv
