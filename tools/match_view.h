#pragma once
// What a person sees of a match on the device: the stand-in art put on the
// match scene's jets and ships, a sea, clouds, the sun, and a camera chasing
// the own jet. The scene's objects stay as the match code built them; the
// art hangs below them as children that only the drawing reads.
#include "combat/match/match_controller_client.h"
#include "get_match_info.pb.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class Camera;

// Keeps the camera behind and above its target, looking past it.
class ChaseCamera final : public Component {
 public:
  Ref<Transform> target;
  float distance = 22.0f;
  float height = 5.0f;
  float lookAhead = 30.0f;
  // 0 snaps; else how much of the way to close per second.
  float follow = 6.0f;

 protected:
  void LateUpdate() override;

 private:
  bool placed_ = false;
};

class MatchView {
 public:
  // Returns the camera the match is seen through. The own jet is flown by
  // the match screen's HUD, or by the computer pilot.
  static Camera* Dress(MatchControllerClient& controller, const protos::MatchInfo& roster);
};

}  // namespace cv
