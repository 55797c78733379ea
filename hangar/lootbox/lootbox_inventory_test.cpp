// The lootbox inventory screen over the loaded hangar: the shelf lighting,
// camera and close-up on presenting, slot taps by position in the lootbox
// list, and a departure while the hangar scene goes away.
#include <memory>

#include <gtest/gtest.h>

#include "hangar/lootbox/lootbox_inventory_view_controller.h"
#include "hangar/lootbox/lootbox_popup_view_controller.h"
#include "hangar/lootbox/testing/lootbox_screen_fixture.h"
#include "hangar/scene/hangar_scene.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"

namespace cv {
namespace {

// Runs the inventory screen against a real hangar scene, loaded additively beside what the base
// fixture sets up.
class LootboxInventoryTest : public LootboxScreenTest {
 protected:
  void SetUp() override {
    LootboxScreenTest::SetUp();
    physics = std::make_unique<Physics>();
    SceneManager::LoadScene(HangarScene::SceneName, LoadSceneMode::Additive);
    // The loaded scene gets a frame before the factory looks up its 3D controllers, and
    // hangarController() is read only after that refresh.
    Frames(1);
    factory->Refresh3DControllers();
    hangar = dynamic_cast<HangarController*>(factory->hangarController());
    ASSERT_NE(hangar, nullptr);
    lights = hangar->Hangar3D();
  }
  void TearDown() override {
    // The screen is released first, and physics goes last so that it still exists while the base
    // fixture tears down.
    screen.reset();
    LootboxScreenTest::TearDown();
    physics.reset();
  }
  void PresentInventory() {
    screen = std::dynamic_pointer_cast<LootboxInventoryViewController>(factory->CreateLootboxInventoryViewController());
    ASSERT_NE(screen, nullptr);
    wireframe->PresentViewController(screen);
    Seconds(1.5);
  }
  // Null when nothing is presented or when the presented controller is of another type;
  // PresentInventory must have set screen before.
  LootboxPopupViewController* Popup() const {
    return dynamic_cast<LootboxPopupViewController*>(screen->PresentedViewController());
  }

  std::unique_ptr<Physics> physics;
  HangarController* hangar = nullptr;
  Hangar3D* lights = nullptr;
  std::shared_ptr<LootboxInventoryViewController> screen;
};

TEST_F(LootboxInventoryTest, PresentingLightsTheShelfTurnsTheCameraAndPutsTheShelfInCloseUp) {
  PresentInventory();
  EXPECT_FALSE(lights->MainLights->activeSelf());
  EXPECT_TRUE(lights->LootboxLights->activeSelf());
  CameraFocusManager* focus = hangar->CameraFocusManager.Get();
  // Calling back() on an empty container is undefined, so the test has to stop here if no focus
  // was recorded.
  ASSERT_FALSE(focus->states.empty());
  EXPECT_EQ(focus->states.back().camera, static_cast<IFocusableCamera*>(focus->lootboxInventoryCamera.Get()));
  EXPECT_FALSE(hangar->LootboxInventory->clickHandler->enabled()) << "the slots take the taps";
  EXPECT_EQ(screen->ViewTitle(), "CHESTS");

  // Leaving for another root screen: the ordinary lights again.
  wireframe->PresentViewController(std::dynamic_pointer_cast<ViewController>(factory->CreateBattleViewController()));
  EXPECT_TRUE(lights->MainLights->activeSelf());
  EXPECT_FALSE(lights->LootboxLights->activeSelf());
}

TEST_F(LootboxInventoryTest, SlotsOpenThePopupOfTheChestInTheirPositionAndEmptySlotsNothing) {
  HoldBoxes({&LootboxQuality::Gold, &LootboxQuality::Silver});
  PresentInventory();
  // Slot 0 must give the gold chest and slot 1 the silver one, in the order HoldBoxes received
  // them.
  for (int slot : {0, 1}) {
    SCOPED_TRACE(slot);
    hangar->LootboxInventory->OnSlotClicked(slot);
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->state(), LootboxPopupViewController::State::Locked);
    EXPECT_EQ(Popup()->currentQuality(), slot == 0 ? &LootboxQuality::Gold : &LootboxQuality::Silver);
    Popup()->CloseViewInstant();
    // The popup has to be gone before the next round, because the screen ignores slot taps while
    // it presents something.
    Seconds(0.25);
    EXPECT_EQ(Popup(), nullptr);
  }
  // With two chests held, index 2 is the first one past the end of the list, so no popup may open.
  hangar->LootboxInventory->OnSlotClicked(2);
  EXPECT_EQ(Popup(), nullptr);
}

TEST_F(LootboxInventoryTest, LeavingWhileTheHangarSceneUnloadsLeavesTheLightsAlone) {
  PresentInventory();
  SceneManager::UnloadScene(HangarScene::SceneName);
  // Clears the log after the unload, so that only messages from the departure itself count.
  console->Clear();
  // Presenting another root screen dismisses this one, whose hangar reference is empty by now.
  wireframe->PresentViewController(std::dynamic_pointer_cast<ViewController>(factory->CreateBattleViewController()));
  Frames(2);
  EXPECT_FALSE(console->Contains("Exception")) << "the gone lights are not touched";
  EXPECT_EQ(FindObjectOfType<Hangar3D>(), nullptr);
}

}  // namespace
}  // namespace cv
