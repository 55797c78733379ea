#pragma once
// Which camera behaviour drives the hangar's one camera. A stack of focus
// states, at most one per behaviour, the hangar camera at the bottom:
//
//   ChangeFocusTo(c), c on top        -> nothing
//   c not on the stack                -> save the camera's pose in the top
//                                        state, push c, put c in charge at once
//                                        (c moves the camera itself)
//   c lower down                      -> pop to c and fly back to the pose
//                                        saved when c was left, over
//                                        transitionTime: the near plane
//                                        switches past half-way, c is put in
//                                        charge at the end
//
// A behaviour that was left keeps Transitioning set and stays switched off
// until it is in charge again. Menu screens move the camera only through the
// ChangeFocusTo... operations.
#include <functional>
#include <vector>

#include "hangar/scene/close_up_cameras.h"
#include "hangar/scene/hangar_camera.h"

namespace cv {

class CameraFocusManager final : public Component {
 public:
  struct Pose {
    Vector3 position;
    Quaternion rotation{0.0f, 0.0f, 0.0f, 0.0f};
  };
  struct State {
    IFocusableCamera* camera = nullptr;
    Ref<Transform> cameraTransform;
    // All seven numbers 0 until the behaviour is left.
    Pose pose;
    // States are equal when they belong to the same behaviour.
    bool operator==(const State& o) const { return camera == o.camera; }
  };

  Ref<Camera> cameraObject;
  std::vector<State> states;
  Ref<HangarCamera> hangarCamera;
  Ref<UpgradeCamera> upgradeCamera;
  Ref<LootboxInventoryCamera> lootboxInventoryCamera;
  Ref<CustomizationsCamera> customizationsCamera;
  float transitionTime = 1.0f;
  // Evaluated at normalised time.
  AnimationCurve animationCurve = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);

  void ChangeFocusTo(IFocusableCamera* camera);
  void ChangeFocusToHangar();
  void ChangeFocusToAircrafts();
  void ChangeFocusToUpgrades();
  void ChangeFocusToCustomizationsDecal();
  void ChangeFocusToCustomizationsPaintJob();
  void ChangeFocusToLootboxInventory();

  void Recover(const State& state);
  void WillActivate(IFocusableCamera* camera);
  void Activate(IFocusableCamera* camera);
  Routine MoveCameraToPositionAndRotation(Vector3 offset, Ref<Transform> from, Pose pose,
                                          std::function<void()> middleCallback,
                                          std::function<void()> finishCallback);

 protected:
  void Awake() override;
  void Start() override { ChangeFocusToHangar(); }

 private:
  bool Contains(IFocusableCamera* camera) const;
};

}  // namespace cv
