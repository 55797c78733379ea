#pragma once
// A screen-test runtime with "HangarScene" loaded beside the screens' scene:
// physics for its colliders, a manual main thread for cache notifications,
// a trusted clock held at a fixed instant, and in-memory caches with a
// lootbox catalogue of the placeholder box models.
#include <memory>

#include "app/model/in_memory_caches.h"
#include "app/model/lootbox_collection.h"
#include "app/testing/fixed_trusted_clock.h"
#include "app/testing/manual_main_thread.h"
#include "app/testing/screen_test_fixture.h"
#include "hangar/scene/hangar_controller.h"
#include "platform/physics/physics.h"

namespace cv {

// Each coordinate within `eps`.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f);

class HangarSceneTest : public ScreenTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the posted cache notifications.
  void Notify() { mainThread->RunPending(); }
  // The player holds these boxes ("box0", "box1", ...), in order.
  void HoldBoxes(std::initializer_list<const LootboxQuality*> qualities);
  // The screen point of a world point, through the hangar camera.
  Vector2 ScreenPointOf(const Vector3& world) const;
  // A pointer press and release there, through the event system.
  void ClickAt(const Vector2& screenPoint);

  static const DateTime kNow;
  std::unique_ptr<Physics> physics;
  std::unique_ptr<ManualMainThread> mainThread;
  std::unique_ptr<FixedTrustedClock> clock;
  InMemoryCacheCollection caches;
  std::unique_ptr<LootboxCollection> catalogue;
  HangarController* hangar = nullptr;
  CameraFocusManager* focus = nullptr;
  HangarCamera* orbit = nullptr;
  Camera* camera = nullptr;
  LootboxInventory* shelf = nullptr;
};

}  // namespace cv
