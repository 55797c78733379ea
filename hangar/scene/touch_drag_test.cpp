/*
 * Plays simulated touch and mouse gestures against a TouchDrag and checks which fingers it tracks,
 * how far it says they moved, and when it reports a tap or pressure. The fixture builds a canvas
 * with one button and records the taps; each test then writes its input through Frame, one call
 * per frame, and reads the component's state after the step. Input and screen density are global,
 * so SetUp and TearDown set both around each test.
 */
#include "hangar/scene/touch_drag.h"

#include <vector>

#include <gtest/gtest.h>

#include "app/testing/screen_test_fixture.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/scene/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace cv {
namespace {

// A touch drag over an empty 3D view with one interface panel in the middle
// of the 1280x720 screen (x 540..740, y 310..410).
class TouchDragTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    Input::Reset();
    Input::SetTouchScreen(true);
    Screen::SetDpi(320.0f);
    GameObject* canvasGo = GameObject::Create("Menu");
    canvasGo->AddComponent<RectTransform>();
    canvasGo->AddComponent<Canvas>();
    canvasGo->AddComponent<GraphicRaycaster>();
    GameObject* panel = GameObject::Create("Button", canvasGo->transform());
    // With a size of 200 by 100 around (640, 360), points such as (700, 380) hit the button, while
    // (100, 100) and (900, 380) miss it.
    panel->AddComponent<RectTransform>()->SetSizeDelta({200, 100});
    panel->AddComponent<Image>();
    drag = GameObject::Create("TouchDrag")->AddComponent<TouchDrag>();
    drag->TapHappened.Add([this](Vector2 at) { taps.push_back(at); });
  }
  void TearDown() override {
    Input::Reset();
    Input::SetTouchScreen(false);
    Screen::SetDpi(96.0f);
    ScreenTest::TearDown();
  }
  // One frame of `dt` seconds with the input written by `events`.
  template <typename F>
  void Frame(double dt, F&& events) {
    // The frame is opened before the events are written and stepped after them, so the component
    // sees this frame's input in this step.
    Input::BeginFrame();
    events();
    runtime.Step(dt);
  }

  TouchDrag* drag = nullptr;
  std::vector<Vector2> taps;
};

TEST_F(TouchDragTest, MovementIsScaledByTheScreenDensity) {
  EXPECT_FLOAT_EQ(drag->dragMod(), 0.4f / 320.0f);
  Frame(kFrame, [] { Input::TouchDown(1, {100, 100}); });
  Frame(kFrame, [] { Input::TouchMove(1, {200, 100}); });
  ASSERT_EQ(drag->Fingers().size(), 1u);
  // 100 pixels times 0.4 / 320 is 0.125. The touch went down in the first frame and moved in the
  // second, hence a moving time of two frames.
  EXPECT_NEAR(drag->Fingers()[0].InputDelta.x, 0.125f, 1e-6f);
  EXPECT_DOUBLE_EQ(drag->Fingers()[0].StartedMovingTime, 2 * kFrame);
  // A screen that reports no density counts as 160 dots per inch.
  Screen::SetDpi(0.0f);
  EXPECT_FLOAT_EQ(GameObject::Create("Other")->AddComponent<TouchDrag>()->dragMod(), 0.4f / 160.0f);
}

TEST_F(TouchDragTest, AQuickShortTouchOffTheInterfaceIsATap) {
  struct Case {
    const char* name;
    double seconds;
    float moved;
    Vector2 at;
    bool tap;
  };
  // The first case runs first on a clock at 0.2 s, so that 0.2 s later is
  // exactly 0.4 s.
  const Case cases[] = {
      {"lasted 0.2 s", 0.2, 0.0f, {100, 100}, false},
      {"quick and still", 0.125, 0.0f, {100, 100}, true},
      {"moved under 3 pixels", 0.125, 2.9f, {100, 100}, true},
      {"moved 3 pixels", 0.125, 3.0f, {100, 100}, false},
      {"over the interface", 0.125, 0.0f, {640, 360}, false},
  };
  // A fresh id per case keeps one case's touch from being taken for the last one's. The first case
  // gets 11, which the longer opening frame below tests for.
  int id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    taps.clear();
    const Vector2 end = c.at + Vector2(c.moved, 0);
    ++id;
    Frame(id == 11 ? 0.2 : kFrame, [&] { Input::TouchDown(id, c.at); });
    // A moving touch splits its duration over two frames, 0.0625 s each for 0.125 s, so the move
    // and the release are seen separately and the total matches the still cases.
    if (c.moved > 0.0f) {
      Frame(c.seconds / 2, [&] { Input::TouchMove(id, end); });
      Frame(c.seconds / 2, [&] { Input::TouchUp(id, end); });
    } else {
      Frame(c.seconds, [&] { Input::TouchUp(id, end); });
    }
    ASSERT_EQ(taps.size(), c.tap ? 1u : 0u);
    if (c.tap) {
      EXPECT_EQ(taps[0], end);
    }
    EXPECT_FALSE(drag->IsDragging());
    EXPECT_TRUE(drag->Fingers().empty());
  }
}

TEST_F(TouchDragTest, WithoutMultiTouchASecondFingerIsIgnoredWhileTheFirstIsTracked) {
  Frame(kFrame, [] { Input::TouchDown(1, {100, 100}); });
  Frame(kFrame, [] { Input::TouchDown(2, {300, 100}); });
  ASSERT_EQ(drag->Fingers().size(), 1u);
  EXPECT_EQ(drag->Fingers()[0].TrackId, 1);
  Frame(kFrame, [] {
    Input::TouchMove(1, {110, 100});
    Input::TouchMove(2, {400, 100});
  });
  ASSERT_EQ(drag->Fingers().size(), 1u);
  EXPECT_GT(drag->Fingers()[0].InputDelta.x, 0.0f);
  // Lifting the first ends tracking; the second never became a finger.
  Frame(kFrame, [] { Input::TouchUp(1, {110, 100}); });
  EXPECT_FALSE(drag->IsDragging());
  // Finger 2 is still down and moves after finger 1 is gone, which must not promote it to the
  // tracked finger.
  Frame(kFrame, [] { Input::TouchMove(2, {500, 100}); });
  EXPECT_TRUE(drag->Fingers().empty());

  // With multiTouch both are tracked, in the order they went down.
  drag->multiTouch = true;
  Frame(kFrame, [] {
    Input::TouchUp(2, {500, 100});
    Input::TouchDown(3, {100, 100});
    Input::TouchDown(4, {300, 100});
  });
  ASSERT_EQ(drag->Fingers().size(), 2u);
  EXPECT_EQ(drag->Fingers()[1].TrackId, 4);
}

TEST_F(TouchDragTest, AGestureBegunOverTheInterfaceIsNeverTracked) {
  Frame(kFrame, [] { Input::TouchDown(1, {640, 360}); });
  // Where the touch began decides: moving well clear of the button does not start tracking later,
  // unlike the mouse press in the last test.
  Frame(kFrame, [] { Input::TouchMove(1, {100, 100}); });
  EXPECT_FALSE(drag->IsDragging());
  EXPECT_TRUE(drag->Fingers().empty());
}

TEST_F(TouchDragTest, PressureAboveTheThresholdOffTheInterfaceFires) {
  int fired = 0;
  drag->PressureHappened.Add([&] { ++fired; });
  Frame(kFrame, [] { Input::TouchDown(1, {100, 100}, 5.0f); });
  EXPECT_EQ(fired, 0);  // strictly above
  Frame(kFrame, [] { Input::TouchMove(1, {120, 100}, 6.0f); });
  EXPECT_EQ(fired, 1);
}

TEST_F(TouchDragTest, AMousePressOverAButtonStartsTheDragAtTheFirstFrameOffIt) {
  Input::SetTouchScreen(false);
  Frame(kFrame, [] {
    Input::SetMousePosition({640, 360});
    Input::SetMouseButton(0, true);
  });
  EXPECT_FALSE(drag->IsDragging());
  Frame(kFrame, [] { Input::SetMousePosition({700, 380}); });  // still on the button
  EXPECT_FALSE(drag->IsDragging());
  Frame(kFrame, [] { Input::SetMousePosition({900, 380}); });  // off it
  ASSERT_TRUE(drag->IsDragging());
  ASSERT_EQ(drag->Fingers().size(), 1u);
  // The start is the first point off the button, not the press at (640, 360), so the distance
  // covered over the button is not part of the drag.
  EXPECT_EQ(drag->Fingers()[0].StartPosition, Vector2(900, 380));
  EXPECT_EQ(drag->Fingers()[0].TrackId, 0);
  // The drag goes on over the interface too.
  Frame(kFrame, [] { Input::SetMousePosition({700, 380}); });
  // From 900 back to 700 is -200 pixels, which at 0.4 / 320 per pixel gives -0.25.
  EXPECT_NEAR(drag->Fingers()[0].InputDelta.x, -200.0f * drag->dragMod(), 1e-6f);
  Frame(kFrame, [] { Input::SetMouseButton(0, false); });
  EXPECT_FALSE(drag->IsDragging());
  EXPECT_TRUE(drag->Fingers().empty());
  EXPECT_TRUE(drag->FirstClick);
  EXPECT_TRUE(taps.empty());  // it moved
}

}  // namespace
}  // namespace cv
