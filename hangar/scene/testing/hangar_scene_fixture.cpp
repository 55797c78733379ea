/*
 * Builds and takes down the running hangar scene for tests, and supplies helpers to fill the
 * player's boxes and click in the scene. SetUp prepares the services and the catalogue before
 * loading the scene, then keeps raw pointers to objects the scene owns. A test usually calls
 * HoldBoxes, then Notify, and clicks at a point from ScreenPointOf.
 */
#include "hangar/scene/testing/hangar_scene_fixture.h"

#include <gtest/gtest.h>

#include "hangar/scene/hangar_scene.h"
#include "platform/scene/engine.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/event_system.h"

namespace cv {

// Uses EXPECT rather than ASSERT, so one failing coordinate does not hide the others.
void ExpectNear(const Vector3& a, const Vector3& b, float eps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

const DateTime HangarSceneTest::kNow = DateTime::FromUnixTimeSeconds(1'800'000'000);

void HangarSceneTest::SetUp() {
  ScreenTest::SetUp();
  physics = std::make_unique<Physics>();
  mainThread = std::make_unique<ManualMainThread>();
  clock = std::make_unique<FixedTrustedClock>(kNow);
  catalogue = std::make_unique<LootboxCollection>();
  for (const LootboxQuality* q : LootboxQuality::qualities()) {
    if (*q == LootboxQuality::Tutorial) continue;  // left out, for the unknown-quality case
    Lootbox entry;
    entry.qualityId = q->Id();
    // The name comes from the scene's own mapping, so the catalogue and the scene agree on it.
    entry.model = HangarScene::BoxModelName(*q);
    catalogue->lootboxes.push_back(entry);
  }
  catalogue->Initialize();
  HangarScene::Register();
  SceneManager::LoadScene(HangarScene::SceneName, LoadSceneMode::Additive);
  Frames(1);
  hangar = FindObjectOfType<HangarController>();
  focus = hangar->CameraFocusManager.Get();
  orbit = hangar->HangarCamera.Get();
  camera = focus->cameraObject.Get();
  shelf = hangar->LootboxInventory.Get();
}

void HangarSceneTest::TearDown() {
  // A click's 100 ms block is a pending delay: let it run out before the runtime goes.
  Seconds(0.25);
  // The catalogue and clock go before the base teardown; physics and mainThread stay until the
  // fixture itself is destroyed.
  catalogue.reset();
  clock.reset();
  ScreenTest::TearDown();
}

void HangarSceneTest::HoldBoxes(std::initializer_list<const LootboxQuality*> qualities) {
  caches.Lootbox->Update([&](LootboxValues& v) {
    // Replaces the earlier boxes, so numbering restarts at box0: each id takes the list's size
    // before its own box is added.
    v.lootboxes.clear();
    for (const LootboxQuality* q : qualities)
      v.lootboxes.push_back({"box" + std::to_string(v.lootboxes.size()), q});
  });
}

// Holds for the camera's present pose only; work it out again after the camera moves.
Vector2 HangarSceneTest::ScreenPointOf(const Vector3& world) const { return camera->WorldToScreenPoint(world).xy(); }

void HangarSceneTest::ClickAt(const Vector2& screenPoint) {
  EventSystem& events = UiDriver::Events();
  // No frame runs between press and release, so the click has no duration or movement.
  events.PointerDown(screenPoint);
  events.PointerUp(screenPoint);
}

}  // namespace cv
