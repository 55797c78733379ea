// The popup and the opening screen drawn offscreen: pictures to look at
// under the build folder, and a probe of the popup's panel.
#include <memory>

#include <gtest/gtest.h>

#include "hangar/lootbox/lootbox_opening_view_controller.h"
#include "hangar/lootbox/lootbox_popup_view_controller.h"
#include "hangar/lootbox/testing/lootbox_screen_fixture.h"
#include "hangar/scene/hangar_scene.h"
#include "hangar/scene/lootbox_model.h"
#include "platform/draw/drawer.h"
#include "platform/draw/testing/draw_fixture.h"
#include "platform/render/screen.h"
#include "platform/scene/templates.h"
#include "platform/ui/canvas.h"

namespace cv {
namespace {

// The drawer and the screen share this size, so half of each is the centre of the captured
// picture.
constexpr int kWidth = 1280, kHeight = 720;

class LootboxPictureTest : public draw::WithSuiteDrawer<LootboxScreenTest, kWidth, kHeight> {
 protected:
  void SetUp() override {
    // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so nothing runs
    // without a drawer.
    ASSERT_NE(drawer, nullptr) << "no offscreen GL context";
    LootboxScreenTest::SetUp();
    Screen::SetResolution(kWidth, kHeight);
    PresentRoot();
  }
  draw::Picture Draw() {
    // Pending layout changes are applied first; otherwise the picture could show positions from
    // before them.
    Canvas::ForceUpdateCanvases();
    drawer->Draw();
    return drawer->Capture();
  }
};

TEST_F(LootboxPictureTest, ThePopupAndTheOpeningScreenAreDrawn) {
  HoldBoxes({&LootboxQuality::Gold});
  auto popup = std::dynamic_pointer_cast<LootboxPopupViewController>(factory->CreateLootboxPopupViewController());
  ASSERT_NE(popup, nullptr);
  popup->Setup(caches.Lootbox->lootboxes().at(0));
  root->PresentViewController(popup);
  Seconds(0.6);
  const draw::Picture locked = Draw();
  draw::SaveUnderBuild(locked, "lootbox_popup_locked.png");
  // The panel's dark blue fills the middle.
  const Color32 middle = locked.At(kWidth / 2, kHeight / 2);
  // Loose bounds check the tint, not an exact colour: little red, and more blue than red.
  EXPECT_LT(middle.r, 80);
  EXPECT_GT(middle.b, middle.r);

  protos::Rewards rewards;
  rewards.set_hard(50);
  popup->PresentOpeningVc(rewards, nullptr);
  // The chest's entry and the controller's wait take 1.0 s each, so at 3.5 s the lid has started
  // to open, which the last check relies on.
  Seconds(3.5);
  const draw::Picture opening = Draw();
  draw::SaveUnderBuild(opening, "lootbox_opening.png");
  auto* screen = dynamic_cast<LootboxOpeningViewController*>(popup->PresentedViewController());
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->TView()->OpeningStarted);
}

}  // namespace
}  // namespace cv
