/*
 * Renders the hangar offscreen and judges the pictures by pixel colour, which covers what
 * transforms alone cannot show: the shifted aircraft in the store view and the boxes on the shelf.
 * Each test fills the caches, injects them, lets frames run until the camera has settled, and then
 * captures. The pictures are also saved to be looked at by eye.
 */
#include <memory>

#include <gtest/gtest.h>

#include "hangar/scene/testing/hangar_scene_fixture.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/render/screen.h"
#include "platform/ui/canvas.h"

namespace cv {
namespace {

constexpr int kWidth = 640, kHeight = 360;

class HangarSceneDrawTest : public draw::WithSuiteDrawer<HangarSceneTest, kWidth, kHeight> {
 protected:
  // A fatal assertion leaves SetUp at once, so without a drawer no scene is built. The screen gets
  // the picture's size, so that projected points can be used as pixel positions.
  void SetUp() override {
    ASSERT_NE(drawer, nullptr) << "no offscreen GL context";
    HangarSceneTest::SetUp();
    Screen::SetResolution(kWidth, kHeight);
  }
  // Canvases are brought up to date first, since the drawer is called here directly and the
  // countdown text should be current.
  draw::Picture Draw() {
    Canvas::ForceUpdateCanvases();
    drawer->Draw();
    return drawer->Capture();
  }
  // The mean column of the aircraft's red fin; -1 when none is seen.
  static float FinColumn(const draw::Picture& p) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const Color32 c = p.At(x, y);
        if (c.r > 100 && c.g < 50 && c.b < 50) {
          sum += x;
          ++n;
        }
      }
    // More than 20 matching pixels are required, so a few stray reddish ones do not pass for the
    // fin.
    return n > 20 ? static_cast<float>(sum / n) : -1.0f;
  }
  void Deliver(const std::string& boxId) {
    caches.PendingDeliveries->Update([&](PendingDeliveriesValues& v) {
      MetagamePendingDelivery d;
      d.ReadyAt = kNow + TimeSpan::FromHours(2);
      v.PendingDeliveries[boxId] = d;
    });
  }
};

TEST_F(HangarSceneDrawTest, TheStoreOffsetDrawsTheAircraftOffCentreWhileTheCameraStays) {
  HoldBoxes({&LootboxQuality::Gold, &LootboxQuality::Silver, &LootboxQuality::Diamond});
  hangar->Inject(caches.Collection(), catalogue.get());
  orbit->initialCamRotation = 215.0f;
  // Accumulated input and target get the same yaw, so no turn is left over from a different start
  // angle.
  orbit->camRotationX = orbit->targetRotationY = 215.0f;
  orbit->idleTimer = -1000.0f;  // no slow turn while the pictures are taken
  Seconds(4);
  const draw::Picture centred = Draw();
  draw::SaveUnderBuild(centred, "hangar_centred.png");
  const Vector3 pos = camera->transform()->position();
  const Quaternion rot = camera->transform()->rotation();

  focus->ChangeFocusToAircrafts();
  // The offset takes deltaTimeToTransition to ease in; the extra quarter second lets it finish.
  Seconds(orbit->deltaTimeToTransition + 0.25);
  const draw::Picture store = Draw();
  draw::SaveUnderBuild(store, "hangar_store_offset.png");

  // The shift must come from the view offset, so the camera's own position and rotation have to be
  // unchanged.
  EXPECT_LT((camera->transform()->position() - pos).magnitude(), 1e-3f);
  EXPECT_LT(Quaternion::Angle(camera->transform()->rotation(), rot), 0.05f);
  const float before = FinColumn(centred), after = FinColumn(store);
  ASSERT_GT(before, 0.0f);
  ASSERT_GT(after, 0.0f);
  // The offset's x is to the right: the aircraft moves right of where it was.
  EXPECT_GT(after - before, kWidth * 0.08f);
}

TEST_F(HangarSceneDrawTest, TheShelfCloseUpShowsTheHeldBoxesOnTheirSlots) {
  HoldBoxes({&LootboxQuality::Gold, &LootboxQuality::Silver, &LootboxQuality::Diamond});
  Deliver("box1");
  hangar->Inject(caches.Collection(), catalogue.get());
  shelf->SetupCloseUp();
  hangar->Hangar3D()->MainLights->SetActive(false);
  hangar->Hangar3D()->LootboxLights->SetActive(true);
  focus->ChangeFocusToLootboxInventory();
  Seconds(1);
  const draw::Picture p = Draw();
  draw::SaveUnderBuild(p, "hangar_shelf.png");
  // The gold box in the first slot is seen where the slot projects.
  const Vector2 gold = ScreenPointOf(shelf->slots[0]->boxPosition->position());
  // The screen point counts rows from the bottom and the picture from the top: y = 0 becomes row
  // 359.
  const Color32 c = p.At(static_cast<int>(gold.x), kHeight - 1 - static_cast<int>(gold.y));
  // Red well above blue singles out gold, as the silver and diamond colours both have more blue
  // than red.
  EXPECT_GT(c.r, c.b + 40) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

}  // namespace
}  // namespace cv
