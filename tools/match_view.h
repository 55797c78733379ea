#pragma once
// What a person sees of a match on the device: the stand-in art put on the
// match scene's jets (the bodies of every level of detail), ships and sea,
// clouds and the sun. The scene's objects stay as the match code built them
// (its match camera chases the own jet); the art fills the meshes its models
// leave empty or hangs below them as children that only the drawing reads.
#include "combat/match/match_controller_client.h"
#include "get_match_info.pb.h"
#include "match/net/input_component.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class Camera;

// The player at the controls of the own jet, until the HUD's controls take
// over: keys, the mouse and a gamepad write the jet's input each frame.
//   steer   arrows or W/A/S/D, the left stick, or the mouse with its right button held
//   thrust  Shift / Ctrl, or the right / left trigger
//   guns    Space, the left mouse button, or the south button
//   brake   B or the east button;  flare  Q or the north button
class PlayerControls final : public Component {
 public:
  Ref<InputComponent> input;
  float throttle = 0.7f;
  static constexpr float kThrottleRate = 0.5f;  // of full thrust per second

 protected:
  void Update() override;

 private:
  bool northHeld_ = false;
};

class MatchView {
 public:
  // Returns the camera the match is seen through (the scene's match camera).
  // With `playerFlies` the own jet takes its input from PlayerControls.
  static Camera* Dress(MatchControllerClient& controller, const protos::MatchInfo& roster, bool playerFlies = false);
};

}  // namespace cv
