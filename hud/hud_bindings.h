#pragma once
// Desktop play through the HUD's own controls: keys, the mouse and a gamepad
// become presses, drags and lever moves of the stick, the lever and the
// buttons, sent through the event system as a finger would make them, so
// that nothing but the controls writes the jet's input.
//
//   steer      W A S D / arrows / d-pad: full deflection; left stick: as far as it is pushed;
//              right mouse button held: the knob follows the mouse from where the button went down
//   throttle   Left Shift / right trigger up, Left Ctrl / left trigger down (into the brake zone)
//   missile    Space / south: launch;  R / west: switch
//   flare      Q / north
//   controls   C / back: switch the scheme;  G / left-stick press: calibrate the tilt
//   enhancements  E / right shoulder: open or close the panel;  1 .. 4: use one
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/input/input.h"
#include "platform/math/vector2.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class GameplayView;
class GameObject;

enum class HudAction : std::int32_t {
  SteerUp, SteerDown, SteerLeft, SteerRight, ThrottleUp, ThrottleDown,
  LaunchMissile, SwitchMissile, Flare, SwitchControls, CalibrateGyro, EnhancementsMenu,
  Enhancement1, Enhancement2, Enhancement3, Enhancement4, Count
};

struct HudBinding {
  HudAction action;
  std::vector<KeyCode> keys;
  std::optional<GamepadButton> button;
};

class HudBindings final : public Component {
 public:
  // Pointer ids of the bindings, apart from any finger's.
  static constexpr int kSteerPointer = 1001;
  static constexpr int kLeverPointer = 1002;
  static constexpr int kButtonPointer = 1003;
  // Of the lever's travel per second at a full key or trigger.
  static constexpr float kLeverRate = 0.5f;
  // Less of the left stick than this is at rest.
  static constexpr float kStickRest = 0.05f;

  static const std::vector<HudBinding>& Table();

  Ref<GameplayView> view;

  // Where a press on the node lands: its centre on the screen.
  static Vector2 ScreenCenter(const GameObject* node);
  // The screen point of the lever at normalised position n.
  Vector2 LeverPoint(float n) const;
  // The point the stick's area is pressed at by the bindings.
  Vector2 StickHome() const;
  // The node a button action presses; null for the analog actions.
  GameObject* ButtonOf(HudAction action) const;

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  bool Held(const HudBinding& binding) const;
  bool Held(HudAction action) const;
  void Steer();
  void Throttle();
  void Buttons();

  bool steering_ = false;
  Vector2 steerAt_;
  bool mouseSteering_ = false;
  Vector2 mouseFrom_;
  bool levering_ = false;
  float leverAt_ = 0.0f;
  std::array<bool, static_cast<std::size_t>(HudAction::Count)> wasHeld_{};
};

}  // namespace cv
