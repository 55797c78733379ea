/*
 * Checks the close-up cameras in the simulated scene: restarting a move half-way, missing views,
 * stepping through the parts, and the framing of the shelf and the aircraft. Most tests first put
 * the behaviour in charge through the focus manager, then start a view and let enough frames pass.
 * Comparisons at the end of a move are loose because moves stop without a final snap, while those
 * during a move follow the easing curve closely.
 */
#include <gtest/gtest.h>

#include "hangar/scene/testing/hangar_scene_fixture.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

// Moves end at the first frame at or after their finish, without a final
// snap: up to a frame's progress short of the end pose.
constexpr float kLastFrameShort = 0.25f;

class CloseUpCamerasTest : public HangarSceneTest {
 protected:
  void TearDown() override {
    // The resolution is static and the shelf's field of view depends on it, so a size set by one
    // test must not reach the next.
    Screen::SetResolution(1280, 720);
    HangarSceneTest::TearDown();
  }
  Transform* View(UpgradePartName part) const {
    return FindGameObject(std::string("ViewPositions/") + std::string(ToString(part)))->transform();
  }
};

TEST_F(CloseUpCamerasTest, ASecondPartViewFliesFromTheInBetweenPoseInAFreshDelta) {
  focus->ChangeFocusToUpgrades();
  UpgradeCamera* upgrade = focus->upgradeCamera.Get();
  const Vector3 end = View(UpgradePartName::Wings)->position();
  upgrade->SetPartView(UpgradePartName::Wings);
  Frames(4);
  const Vector3 between = camera->transform()->position();
  // Makes sure that the first move is still well short of its end. Otherwise the restart would
  // have no distance to cover and the loop below would prove nothing.
  EXPECT_GT((between - end).magnitude(), 0.5f);
  const float start = Time::time();
  upgrade->SetPartView(UpgradePartName::Wings);
  EXPECT_EQ(upgrade->currentUpgradeType, UpgradePartName::Wings);
  // Starting the move has already recorded its end in A.
  EXPECT_EQ(upgrade->A.Get(), View(UpgradePartName::Wings));
  // The first move would have ended by now; the second runs its own delta.
  for (int frame = 0; frame < 9; ++frame) {
    runtime.Step(kFrame);
    // Progress is measured from the second call, so a routine left over from the first would pull
    // the camera off this path.
    const float t = upgrade->animationCurve.Evaluate((Time::time() - start) / upgrade->delta);
    ExpectNear(camera->transform()->position(), Vector3::Lerp(between, end, t));
  }
  Frames(4);
  ExpectNear(camera->transform()->position(), end, kLastFrameShort);
}

TEST_F(CloseUpCamerasTest, APartWithoutAViewLeavesTheCameraWhereItIs) {
  focus->ChangeFocusToUpgrades();
  UpgradeCamera* upgrade = focus->upgradeCamera.Get();
  DestroyImmediate(View(UpgradePartName::Turbo)->gameObject());
  // Rebuilds the map without the destroyed view, so that the lookup for Turbo finds nothing.
  upgrade->Init();
  const Vector3 pos = camera->transform()->position();
  upgrade->SetPartView(UpgradePartName::Turbo);
  Frames(3);
  ExpectNear(camera->transform()->position(), pos, 0.0f);
  // With no "ViewPositions" at all, every part view searches again.
  DestroyImmediate(FindGameObject("ViewPositions"));
  Frames(1);
  upgrade->SetPartView(UpgradePartName::Cockpit);
  // The repeated search cleared the old entries before it failed to find the parent object.
  EXPECT_TRUE(upgrade->partsPos.empty());
  EXPECT_FALSE(upgrade->viewPositions);
}

TEST_F(CloseUpCamerasTest, FocusOnUpgradeStepsToTheNextPartAndWrapsAfterWeapons) {
  UpgradeCamera* upgrade = focus->upgradeCamera.Get();
  // Starting at the last part tests the wrap first. The second call then tests the plain step.
  upgrade->currentUpgradeType = UpgradePartName::Weapons;
  upgrade->FocusOnUpgrade();
  EXPECT_EQ(upgrade->currentUpgradeType, UpgradePartName::Cockpit);
  upgrade->FocusOnUpgrade();
  EXPECT_EQ(upgrade->currentUpgradeType, UpgradePartName::Fuselage);
  EXPECT_EQ(upgrade->partsPos.size(), 5u);
  EXPECT_FLOAT_EQ(camera->nearClipPlane, upgrade->nearPlane);
}

TEST_F(CloseUpCamerasTest, TheShelfFieldOfViewNarrowsOnWiderScreens) {
  LootboxInventoryCamera* shelfCam = focus->lootboxInventoryCamera.Get();
  Screen::SetResolution(1000, 1000);
  EXPECT_FLOAT_EQ(shelfCam->FieldOfView(), 55.0f);
  Screen::SetResolution(1920, 1080);
  // 55 * 1080 / 1920 = 30.9375. The 1280 by 720 used below has the same proportions and so the
  // same result.
  EXPECT_FLOAT_EQ(shelfCam->FieldOfView(), 30.9375f);

  // Focusing the shelf flies there and eases the field of view.
  Screen::SetResolution(1280, 720);
  focus->ChangeFocusToLootboxInventory();
  // The extra 0.125 second is two frames, enough to get past the finish time.
  Seconds(shelfCam->delta + 0.125);
  EXPECT_NEAR(camera->fieldOfView, 30.9375f, 0.5f);
  ExpectNear(camera->transform()->position(), shelfCam->target->position(), kLastFrameShort);
}

TEST_F(CloseUpCamerasTest, CustomisationViewsFrameTheirTargets) {
  CustomizationsCamera* custom = focus->customizationsCamera.Get();
  focus->ChangeFocusToCustomizationsPaintJob();
  Seconds(custom->delta + 0.125);
  ExpectNear(camera->transform()->position(), custom->targetPaintJobs->position(), kLastFrameShort);
  EXPECT_NEAR(camera->fieldOfView, custom->FieldOfView(), 0.5f);
  // Called directly, since the behaviour is already in charge. The camera flies on from the
  // paint-job view.
  custom->SetupCameraDecal();
  Seconds(custom->delta + 0.125);
  ExpectNear(camera->transform()->position(), custom->targetDecals->position(), kLastFrameShort);
}

}  // namespace
}  // namespace cv
