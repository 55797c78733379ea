#pragma once
// What the match controllers and the tutorial drive the HUD through. Every
// getter returns its element as a sub-view, for showing, hiding or
// spotlighting it.
#include <cstdint>
#include <functional>
#include <string>

#include "hud/markers/target_screen.h"
#include "hud/player_hud_sub_view.h"
#include "platform/core/event.h"

namespace cv {

class IPlayerHud {
 public:
  virtual ~IPlayerHud() = default;

  virtual EventToken AddOnMissileButtonPressed(std::function<void()> handler) = 0;
  virtual void RemoveOnMissileButtonPressed(EventToken token) = 0;
  virtual EventToken AddOnMissileSwitch(std::function<void()> handler) = 0;
  virtual void RemoveOnMissileSwitch(EventToken token) = 0;
  virtual EventToken AddOnFlareUsed(std::function<void()> handler) = 0;
  virtual void RemoveOnFlareUsed(EventToken token) = 0;

  virtual void SetObjectiveText(const std::string& objective) = 0;
  // The missile button's slot only: no icon, colour or name change.
  virtual void SetMissileSlot(std::int32_t missileIndex) = 0;
  virtual void SetFlareAmount(std::int32_t amount) = 0;
  // The HUD and the registered sub-views; the jet's input keeps its values.
  virtual void SetHudAndSubviewsActive(bool isVisible) = 0;
  virtual void ResetAnalogStick() = 0;
  virtual void FadeHudTo(float alphaValue) = 0;
  virtual void SetupAvailableEnhancements() = 0;
  // Handled as a touch on the lever.
  virtual void SetLeverValue(float value) = 0;

  // All five fields of the target screen's off-screen arrows.
  virtual void SetOuterArrowConfig(const OuterArrowConfig& newConfig) = 0;

  virtual PlayerHudSubView* TargetScreen() = 0;
  virtual PlayerHudSubView* ToastManager() = 0;
  virtual PlayerHudSubView* ObjectiveView() = 0;
  virtual PlayerHudSubView* DamageOverlay() = 0;
  virtual PlayerHudSubView* AnalogStickSystem() = 0;
  virtual PlayerHudSubView* FlareButton() = 0;
  virtual PlayerHudSubView* FadingText() = 0;
  virtual PlayerHudSubView* LeverSystem() = 0;
  virtual PlayerHudSubView* GyroSystem() = 0;
  virtual PlayerHudSubView* RadarSystem() = 0;
  virtual PlayerHudSubView* MissileButtonView() = 0;
  virtual PlayerHudSubView* MissileSwitchButton() = 0;
  virtual PlayerHudSubView* HpView() = 0;
  virtual PlayerHudSubView* OptionsButton() = 0;
  virtual PlayerHudSubView* QuitButton() = 0;
  virtual PlayerHudSubView* LivesLabel() = 0;
  virtual PlayerHudSubView* EnhancementsMenuButton() = 0;
  virtual PlayerHudSubView* MissileWarningView() = 0;
};

}  // namespace cv
