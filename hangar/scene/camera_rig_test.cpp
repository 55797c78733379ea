/*
 * Steps a simulated scene frame by frame and checks the hangar camera together with the focus
 * manager: who is in charge, where the camera flies, and how drags, pinches and idle time change
 * the orbit. Each scene test starts from the fixture's scene, feeds the static Input, advances the
 * runtime and compares the camera with values worked out from the same curves. A frame lasts 1/16
 * second, which floats hold exactly, so several tests count frames to hit a time limit precisely.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "hangar/scene/testing/hangar_scene_fixture.h"
#include "platform/input/input.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

class CameraRigTest : public HangarSceneTest {
 protected:
  void SetUp() override {
    HangarSceneTest::SetUp();
    Input::Reset();
  }
  // Input is static, so touches or the touch-screen switch set by Spread would otherwise carry
  // over into the next test.
  void TearDown() override {
    Input::Reset();
    Input::SetTouchScreen(false);
    HangarSceneTest::TearDown();
  }
  Transform* cam() const { return camera->transform(); }
  // Two fingers down 200 pixels apart, then spread to 600 over one frame each.
  void Spread() {
    Input::SetTouchScreen(true);
    orbit->touchDrag->multiTouch = true;
    Input::BeginFrame();
    Input::TouchDown(0, {500, 360});
    Input::TouchDown(1, {700, 360});
    runtime.Step(kFrame);
    Input::BeginFrame();
    Input::TouchMove(0, {300, 360});
    Input::TouchMove(1, {900, 360});
    runtime.Step(kFrame);
  }
  // The order is orbit, upgrade, lootbox inventory, customizations, so {false, true, false, false}
  // means that the upgrade camera is in charge.
  std::vector<bool> Enabled() const {
    return {orbit->enabled(), focus->upgradeCamera->enabled(), focus->lootboxInventoryCamera->enabled(),
            focus->customizationsCamera->enabled()};
  }
};

TEST_F(CameraRigTest, TheSceneStartsFocusedOnTheHangarCamera) {
  // The manager's own Start has already asked for the hangar, hence one state without any call
  // here.
  ASSERT_EQ(focus->states.size(), 1u);
  EXPECT_EQ(focus->states[0].camera, static_cast<IFocusableCamera*>(orbit));
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, false, false}));
  // The orbit swings from yaw 0 toward the starting yaw along the shorter arc.
  EXPECT_FLOAT_EQ(orbit->targetRotationY, 240.0f);
  EXPECT_FLOAT_EQ(orbit->targetRotationX, 12.6f);
  Frames(60);  // under the 5 idle seconds that start the slow turn
  // Compared as headings: the shorter arc from 0 to 240 runs 120 degrees the other way, and -120
  // is the same heading as 240.
  EXPECT_NEAR(Mathf::DeltaAngle(orbit->currentRotationY, 240.0f), 0.0f, 0.5f);
  EXPECT_NEAR(camera->fieldOfView, orbit->fovMax, 1e-4f);
}

TEST_F(CameraRigTest, GoingBackToTheHangarPopsTheStackAndFliesToThePoseSavedWhenItWasLeft) {
  // Differs from the 1.25 expected under the close-ups, so that the moment of the switch can be
  // seen below.
  orbit->nearPlane = 0.5f;
  Frames(20);
  const Vector3 savedPos = cam()->position();
  const Quaternion savedRot = cam()->rotation();

  focus->ChangeFocusToUpgrades();
  EXPECT_EQ(focus->states.size(), 2u);
  EXPECT_TRUE(orbit->Transitioning());
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, false, false}));
  EXPECT_FLOAT_EQ(camera->nearClipPlane, 1.25f);
  ExpectNear(focus->states[0].pose.position, savedPos);
  focus->upgradeCamera->SetPartView(UpgradePartName::Wings);
  Frames(12);

  focus->ChangeFocusToCustomizationsDecal();
  EXPECT_EQ(focus->states.size(), 3u);
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, true}));
  Frames(5);

  // The flight has to start from wherever the camera is now, not from the pose of the upgrade
  // state that is popped on the way.
  const Vector3 fromPos = cam()->position();
  const float start = Time::time();
  focus->ChangeFocusToHangar();
  // One step: straight back to the hangar's state.
  ASSERT_EQ(focus->states.size(), 1u);
  EXPECT_TRUE(orbit->Transitioning());
  bool switched = false;
  // Sixteen frames make up the one-second flight. The last one reaches the finish time, where the
  // manager activates the orbit instead of moving the camera, so the pose check leaves it out.
  for (int frame = 1; frame <= 16; ++frame) {
    runtime.Step(kFrame);
    const float elapsed = Time::time() - start;
    if (elapsed < focus->transitionTime) {
      const float t = focus->animationCurve.Evaluate(elapsed / focus->transitionTime);
      ExpectNear(cam()->position(), Vector3::Lerp(fromPos, savedPos, t));
      // The near plane switches at the first frame past half-way.
      EXPECT_FLOAT_EQ(camera->nearClipPlane, elapsed > 0.5f ? 0.5f : 1.25f) << "frame " << frame;
      switched = switched || elapsed > 0.5f;
      EXPECT_FALSE(orbit->enabled());
    }
  }
  EXPECT_TRUE(switched);
  EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, false, false}));
  EXPECT_FALSE(orbit->Transitioning());
  // The flight writes its last pose a frame before the finish and doesn't snap, so the result is
  // only close to the saved pose.
  ExpectNear(cam()->position(), savedPos, 0.05f);
  EXPECT_LT(Quaternion::Angle(cam()->rotation(), savedRot), 0.5f);
}

TEST_F(CameraRigTest, FocusingTheBehaviourOnTopChangesNothing) {
  focus->ChangeFocusToUpgrades();
  focus->upgradeCamera->SetPartView(UpgradePartName::Cockpit);
  Frames(3);
  // A copy, so that a second push or a freshly saved pose would show up as a difference.
  const auto before = focus->states;
  const Vector3 pos = cam()->position();
  focus->ChangeFocusTo(focus->upgradeCamera.Get());
  ASSERT_EQ(focus->states.size(), before.size());
  ExpectNear(focus->states[0].pose.position, before[0].pose.position, 0.0f);
  ExpectNear(cam()->position(), pos, 0.0f);
  EXPECT_FALSE(focus->upgradeCamera->Transitioning());
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, false, false}));
  // The part move it left running goes on.
  Frames(1);
  EXPECT_FALSE(cam()->position() == pos);
}

TEST_F(CameraRigTest, AOneFingerDragTurnsTheYawTwiceAndClampsTheElevationStep) {
  TouchDrag* drag = orbit->touchDrag.Get();
  // High enough that one full downward step of 30 stays clear of the lower limit.
  orbit->camRotationY = 42.0f;
  const float yaw = orbit->camRotationX;
  Input::SetMousePosition({100, 100});
  Input::SetMouseButton(0, true);
  Frames(1);
  ASSERT_TRUE(drag->IsDragging());
  // Dividing by dragMod cancels the drag's own scaling, so the orbit receives a delta of exactly
  // (10, 50).
  Input::SetMousePosition(Vector2(100, 100) + Vector2(10, 50) * (1.0f / drag->dragMod()));
  Frames(1);
  // Yaw gains 2 * 10 = 20. The 50 of elevation is cut to the largest step, 30, which gives 42 - 30
  // = 12.
  EXPECT_NEAR(orbit->camRotationX - yaw, 20.0f, 1e-3f);
  EXPECT_NEAR(orbit->camRotationY, 12.0f, 1e-3f);
  EXPECT_FLOAT_EQ(orbit->targetRotationX, orbit->camRotationY);
  EXPECT_FLOAT_EQ(orbit->targetRotationY, orbit->camRotationX);
  // Never below yMinLimit + yMinOffset.
  Input::SetMousePosition(Input::mousePosition() + Vector2(0, 50) * (1.0f / drag->dragMod()));
  Frames(1);
  EXPECT_FLOAT_EQ(orbit->camRotationY, orbit->yMinLimit + orbit->yMinOffset);
}

TEST_F(CameraRigTest, AfterFiveIdleSecondsTheYawTurnsADegreeASecondAndAPinchDoesNotStopIt) {
  orbit->idleTimer = 0.0f;
  const float yaw = orbit->camRotationX;
  // 80 frames add up to exactly 5 seconds, and the limit has to be exceeded, not just reached.
  Frames(80);  // exactly 5 s: not yet
  EXPECT_FLOAT_EQ(orbit->camRotationX, yaw);
  // Sixteen frames of 1/16 degree each turn the yaw by one degree.
  Frames(16);
  EXPECT_NEAR(orbit->camRotationX, yaw + 1.0f, 1e-3f);

  // Two fingers spreading narrow the field of view; the turn goes on.
  const float fov = orbit->fov;
  Spread();
  EXPECT_LT(orbit->fov, fov);
  EXPECT_FLOAT_EQ(camera->fieldOfView, orbit->fov);
  // Spread takes two frames, which add 2/16 = 0.125 degree to the turn. A pinch leaves the idle
  // timer alone, whereas a drag resets it.
  EXPECT_NEAR(orbit->camRotationX, yaw + 1.125f, 1e-3f);
}

TEST_F(CameraRigTest, EmptyAuthoredRangesGiveNoNaN) {
  // No field-of-view range: a pinch keeps the field of view.
  orbit->fovMax = orbit->fovMin = 50.0f;
  // Start computed fovDelta from the earlier limits, so changing the limits alone would not make
  // the range empty.
  orbit->fovDelta = 0.0f;
  orbit->fov = 50.0f;
  Spread();
  EXPECT_FLOAT_EQ(orbit->fov, 50.0f);

  // No elevation range: the closest distance.
  orbit->yMaxLimit = orbit->yMinLimit = 20.0f;
  Frames(2);
  EXPECT_FLOAT_EQ(orbit->distance, orbit->distanceMin);
  const Vector3 p = cam()->position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  // Setting up the orbit again has to cope with the empty range just as the frame update does.
  orbit->Init();
  EXPECT_FLOAT_EQ(orbit->distance, orbit->distanceMin);
}

TEST(OrbitableCameraTest, ClampAngleFoldsOnceThenClamps) {
  // -400 + 360 = -40 and 370 - 360 = 10 already lie within their limits, and 30 needs no folding.
  EXPECT_FLOAT_EQ(OrbitableCamera::ClampAngle(-400, -90, 90), -40);
  EXPECT_FLOAT_EQ(OrbitableCamera::ClampAngle(370, 0, 45), 10);
  EXPECT_FLOAT_EQ(OrbitableCamera::ClampAngle(30, 0, 45), 30);
}

TEST_F(CameraRigTest, ZoomMapsTheElevationRangeOntoTheDistanceRange) {
  orbit->yMinOffset = 5.0f;
  // Current and target angles are set alike so that no smoothing is left to run and one frame is
  // enough to settle the distance.
  orbit->currentRotationX = orbit->targetRotationX = orbit->yMinLimit - orbit->yMinOffset;
  orbit->drag = 0.0f;
  Frames(1);
  EXPECT_FLOAT_EQ(orbit->distance, orbit->distanceMin);
  orbit->currentRotationX = orbit->targetRotationX = orbit->yMaxLimit;
  Frames(1);
  EXPECT_FLOAT_EQ(orbit->distance, orbit->distanceMax);
}

TEST_F(CameraRigTest, TheStoreOffsetShiftsTheViewWhileTheCameraStays) {
  Frames(30);
  focus->ChangeFocusToAircrafts();
  // The store view uses the same behaviour as the hangar view, so only the offset changes and
  // nothing is pushed.
  EXPECT_EQ(focus->states.size(), 1u);
  Seconds(orbit->deltaTimeToTransition + 0.125);
  // Zero tolerance holds because the blend assigns its exact target when it ends.
  ExpectNear(orbit->visualOffset, orbit->visualOffsetStore, 0.0f);
  // The view matrix is the orbit pose's, shifted in view space.
  const Matrix4x4 plain = Matrix4x4::Scale({1, 1, -1}) * cam()->worldToLocalMatrix();
  const Vector3 pivot = hangar->aircraftPivot->position();
  ExpectNear(camera->worldToCameraMatrix().MultiplyPoint(pivot),
             plain.MultiplyPoint(pivot) + orbit->visualOffsetStore);
  focus->ChangeFocusToHangar();
  Seconds(orbit->deltaTimeToTransition + 0.125);
  ExpectNear(orbit->visualOffset, Vector3::zero(), 0.0f);
}

}  // namespace
}  // namespace cv
