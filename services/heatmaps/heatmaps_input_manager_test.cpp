/*
 * Drives the touch recorder through simulated input frames and checks the counts that reach the
 * current capture. The fixture builds a small screen, starts the module and finds the button's
 * centre; each test then feeds touches through TouchFrame and reads cells through Current and
 * CellOf. A touch adds one point per frame, its press and release frames included, so the expected
 * counts are the number of frames a finger spent in a cell. Paths are flushed only when the last
 * finger lifts, which is why counts are read after that release.
 */
#include "services/heatmaps/heatmaps_input_manager.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/testing/ui_driver.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "services/heatmaps/heatmaps.h"
#include "services/heatmaps/testing/heatmaps_fixture.h"

namespace cv {
namespace {

// A screen with a full-size background panel and a "Buy" button on it.
class HeatmapsTouchTest : public HeatmapsTest {
 protected:
  // The raycaster and the two images make the panel and button targets for the hit test on which
  // the recorder relies. The button's centre is taken last, once the whole hierarchy is in place.
  void SetUp() override {
    HeatmapsTest::SetUp();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<GraphicRaycaster>();
    GameObject* panel = GameObject::Create("Panel", canvas->transform());
    auto* panelRect = panel->AddComponent<RectTransform>();
    // Anchors at opposite corners with a zero size delta stretch the panel over its whole parent,
    // so a touch beside the button still hits a UI element.
    panelRect->SetAnchors(Vector2::zero(), Vector2::one());
    panelRect->SetSizeDelta({0, 0});
    panel->AddComponent<Image>();
    GameObject* buy = GameObject::Create("Buy", panel->transform());
    auto* buyRect = buy->AddComponent<RectTransform>();
    buyRect->SetSizeDelta({200, 80});
    buyRect->SetAnchoredPosition({-300, 0});
    buy->AddComponent<Image>();
    buy->AddComponent<Button>();
    UiDriver::Events();
    Heatmaps::Initialize();
    Heatmaps::SharedInstance()->DisableAutoCaptures();
    button = UiDriver::ScreenCenter(UiDriver::Find("Canvas/Panel/Buy"));
  }

  // One frame with these touch changes.
  void TouchFrame(const std::function<void()>& changes = {}) {
    // Changes go in after the frame begins and before it runs, so the recorder sees them in this
    // frame. Without changes, a held touch just gains another point.
    Input::BeginFrame();
    if (changes) changes();
    Frames(1);
  }
  // Dereferences without a check, so a capture must be open; the paused test calls it only after
  // resuming.
  const Capture& Current() { return *HeatmapsCaptureManager::CurrentCapture(); }
  // Divides before multiplying, as Capture::AddPoint does, so that float rounding truncates to the
  // same cell. At 1280x720 with a 64x36 grid, x 1100 gives 1100 / 1280 * 64 = 55.
  static HeatmapPoint CellOf(const Capture& capture, const Vector2& at) {
    return {static_cast<int>(at.x / static_cast<float>(capture.width) * static_cast<float>(capture.low_res_width)),
            static_cast<int>(at.y / static_cast<float>(capture.height) * static_cast<float>(capture.low_res_height))};
  }

  Vector2 button;
  // These two points share x but lie 500 pixels apart in y, so their counts fall into different
  // cells.
  const Vector2 background{1100, 600};
  const Vector2 away{1100, 100};
};

TEST_F(HeatmapsTouchTest, TapOnAButtonIsOneResponsivePathOfItsFrames) {
  TouchFrame([&] { Input::TouchDown(0, button); });
  EXPECT_EQ(Current().Count(PointType::Responsive, CellOf(Current(), button)), 0);  // nothing before the release
  TouchFrame([&] { Input::TouchUp(0, button); });
  // Two points: one from the press frame and one from the release frame.
  EXPECT_EQ(Current().Count(PointType::Responsive, CellOf(Current(), button)), 2);
  EXPECT_EQ(Current().Count(PointType::Unresponsive, CellOf(Current(), button)), 0);
  EXPECT_EQ(Heatmaps::SharedInstance()->InputManager().HoldingPointers(), 0);
}

TEST_F(HeatmapsTouchTest, BackgroundAndReleaseOffTheButtonAreUnresponsive) {
  TouchFrame([&] { Input::TouchDown(0, background); });
  TouchFrame([&] { Input::TouchUp(0, background); });
  EXPECT_EQ(Current().Count(PointType::Unresponsive, CellOf(Current(), background)), 2);

  TouchFrame([&] { Input::TouchDown(0, button); });
  TouchFrame([&] { Input::TouchUp(0, away); });
  // The path is judged as a whole: its press on the button is unresponsive too, because the
  // release missed it.
  EXPECT_EQ(Current().Count(PointType::Unresponsive, CellOf(Current(), button)), 1);
  EXPECT_EQ(Current().Count(PointType::Unresponsive, CellOf(Current(), away)), 1);
  EXPECT_EQ(Current().Count(PointType::Responsive, CellOf(Current(), button)), 0);
}

TEST_F(HeatmapsTouchTest, HostMarksTurnAMissedReleaseResponsive) {
  // The release point marked as a tap that did something.
  TouchFrame([&] { Input::TouchDown(0, button); });
  // The mark has to come after the press, since the first press of a gesture clears earlier marks.
  Heatmaps::SharedInstance()->MarkValidTap(away);
  TouchFrame([&] { Input::TouchUp(0, away); });
  EXPECT_EQ(Current().Count(PointType::Responsive, CellOf(Current(), away)), 1);
  EXPECT_EQ(Current().Count(PointType::Unresponsive, CellOf(Current(), away)), 0);

  // A gesture marked while its touch is held.
  TouchFrame([&] { Input::TouchDown(0, background); });
  Heatmaps::SharedInstance()->MarkValidGesture();
  TouchFrame([&] { Input::TouchUp(0, away); });
  EXPECT_EQ(Current().Count(PointType::Responsive, CellOf(Current(), background)), 1);
  // One point is left from the marked tap above and one comes from this release, as both gestures
  // count into the same capture.
  EXPECT_EQ(Current().Count(PointType::Responsive, CellOf(Current(), away)), 2);
}

TEST_F(HeatmapsTouchTest, TwoFingersReachTheCaptureWhenBothAreUp) {
  TouchFrame([&] {
    Input::TouchDown(0, button);
    Input::TouchDown(1, background);
  });
  TouchFrame([&] { Input::TouchUp(1, background); });
  EXPECT_EQ(Current().Count(PointType::Unresponsive, CellOf(Current(), background)), 0);
  EXPECT_EQ(Heatmaps::SharedInstance()->InputManager().HoldingPointers(), 1);
  TouchFrame([&] { Input::TouchUp(0, button); });
  // Finger 0 was down for three frames: press, hold while finger 1 lifted, and release. Finger 1
  // has two points, kept back until this release.
  EXPECT_EQ(Current().Count(PointType::Responsive, CellOf(Current(), button)), 3);
  EXPECT_EQ(Current().Count(PointType::Unresponsive, CellOf(Current(), background)), 2);
}

TEST_F(HeatmapsTouchTest, PausedCapturesTrackNothing) {
  Heatmaps::SharedInstance()->PauseCaptures();
  TouchFrame([&] { Input::TouchDown(0, button); });
  EXPECT_EQ(Heatmaps::SharedInstance()->InputManager().HoldingPointers(), 0);
  // The release also falls within the pause, so the recorder sees neither end of this touch.
  TouchFrame([&] { Input::TouchUp(0, button); });
  Heatmaps::SharedInstance()->ResumeCaptures();
  EXPECT_EQ(Current().Count(PointType::Responsive, CellOf(Current(), button)), 0);
  EXPECT_EQ(Current().Count(PointType::Unresponsive, CellOf(Current(), button)), 0);
}

}  // namespace
}  // namespace cv
