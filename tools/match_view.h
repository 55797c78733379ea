#pragma once
// What a person sees of a match on the device: the stand-in art put on the
// match scene's jets (the bodies of every level of detail), ships and sea,
// clouds and the sun. The scene's objects stay as the match code built them
// (its match camera chases the own jet); the art fills the meshes its models
// leave empty or hangs below them as children that only the drawing reads.
#include <string>
#include <vector>

#include "combat/match/match_controller_client.h"
#include "get_match_info.pb.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class Camera;
class GameObject;
class DeviceMatchAssets;
class Scene;
class Ship;

class MatchView {
 public:
  struct Seat {
    JetSystemsController* jet = nullptr;
    std::string aircraftId;
    bool own = false;
  };
  // The art of a match scene built with the device's assets (`assets` may be
  // none): its seats' jets, ships and sea, clouds and the sun.
  static Camera* Dress(Scene* scene, DeviceMatchAssets* assets, const std::vector<Seat>& seats,
                       const std::vector<Ship*>& ships);
  // Returns the camera the match is seen through (the scene's match camera).
  // The own jet is flown by the match screen's HUD, or by the computer pilot.
  static Camera* Dress(MatchControllerClient& controller, const protos::MatchInfo& roster);
  // The art of any other scene the device's assets built (the offline
  // tutorial's): every jet in it, the own one (the one the chase camera
  // follows) flying `ownAircraftId`.
  static Camera* Dress(Scene& scene, const std::string& ownAircraftId);
  // Builds the hangar's model of an aircraft model slot (`prefab`) with its
  // body dressed in the stand-in jet of the prefab's shape.
  static void DressPresentation(GameObject& root, const std::string& prefab);
};

}  // namespace cv
