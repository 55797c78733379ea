/*
 * Feeds touches, keys, buttons, gamepad and accelerometer values into the static Input state and
 * checks what its readers report. That state outlives any one test, so the fixture resets it on
 * both sides of each. Order matters inside a test: BeginFrame retires what lasted for one frame,
 * events follow, and reads see the result at once. Touch sample times come from a Runtime stepped
 * by hand.
 */
#include "platform/input/input.h"
#include "platform/scene/runtime.h"

#include <limits>

#include <gtest/gtest.h>

namespace cv {
namespace {

class InputTest : public ::testing::Test {
 protected:
  // Clears whatever an earlier test left in the static state; the reset in TearDown does the same
  // for the next one.
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
};

TEST_F(InputTest, ATouchGoesThroughItsPhasesAcrossFrames) {
  Input::BeginFrame();
  Input::TouchDown(3, {10, 10});
  Input::TouchMove(3, {12, 10});  // moved in the frame it began: still Began
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 3);

  Input::BeginFrame();
  // No event is needed for this: the new frame alone turns Began into Stationary.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Input::TouchMove(3, {20, 15});
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // Measured from the last position of the previous frame, (12, 10), not from the touchdown at
  // (10, 10), which would give (10, 5).
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(8, 5));

  // A second finger joins while the first lifts.
  Input::BeginFrame();
  Input::TouchDown(4, {100, 100});
  Input::TouchUp(3, {21, 15});
  // A lifted finger stays in the list for the rest of its frame, so that readers can still see how
  // it ended.
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);

  Input::BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  // Finger 4 has moved from index 1 to index 0, so an index does not identify a finger across
  // frames; fingerId does.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 4);
  Input::TouchUp(4, {100, 100}, true);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  // Moves of a finger that is not down are dropped.
  Input::TouchMove(9, {1, 1});
  EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(InputTest, KeysAndButtonsReportDownAndUpForOneFrame) {
  Input::BeginFrame();
  Input::SetKey(KeyCode::Space, true);
  Input::SetMouseButton(0, true);
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  Input::BeginFrame();
  Input::SetKey(KeyCode::Space, true);  // key repeat is not a new press
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  Input::SetKey(KeyCode::Space, false);
  Input::SetMouseButton(0, false);
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::anyKey());
  // Out-of-range reads are plain "not pressed".
  EXPECT_FALSE(Input::GetMouseButton(7));
  EXPECT_FALSE(Input::GetKey(KeyCode::Count));
}

TEST_F(InputTest, GamepadAndAccelerometerValuesStayInRange) {
  EXPECT_EQ(Input::acceleration(), Vector3(0, 0, -1));
  Input::SetGamepadConnected(true);
  Input::SetGamepadAxis(GamepadAxis::LeftX, 3.0f);
  Input::SetGamepadAxis(GamepadAxis::LeftY, std::numeric_limits<float>::quiet_NaN());
  Input::SetGamepadButton(GamepadButton::South, true);
  EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), 1.0f);
  // NaN becomes 0 instead of being clamped like the 3.0 above, which reads as 1.
  EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftY), 0.0f);
  EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::South));
  Input::SetGamepadConnected(false);
  // Disconnecting clears the held values, so the axis does not stay at 1.
  EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), 0.0f);
  EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::South));
  Input::SetAcceleration({0.5f, std::numeric_limits<float>::infinity(), -0.8f});
  // Only the infinite component is replaced; its finite neighbours pass through.
  EXPECT_EQ(Input::acceleration(), Vector3(0.5f, 0.0f, -0.8f));
}

}  // namespace
}  // namespace cv

namespace cv {
namespace {

TEST_F(InputTest, TouchesCarryPressureAndTheTimeSinceTheirLastSample) {
  Runtime runtime;
  runtime.Step(0.5);
  Input::TouchDown(3, {10, 10}, 0.25f);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).pressure, 0.25f);
  // A first sample has nothing before it, so the delta is 0 although the clock already stands at
  // 0.5.
  EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaTime, 0.0f);
  runtime.Step(0.125);
  Input::BeginFrame();
  Input::TouchMove(3, {20, 10}, 7.0f);
  // Pressure above 1 is kept as given.
  EXPECT_FLOAT_EQ(Input::GetTouch(0).pressure, 7.0f);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaTime, 0.125f);
  Input::TouchUp(3, {20, 10}, false, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(Input::GetTouch(0).pressure, 0.0f);
  // A new touch under the same id starts its own samples.
  runtime.Step(1.0);
  Input::BeginFrame();
  Input::TouchDown(3, {0, 0});
  // Had the old samples carried over, this would be 1.0, the step since the finger lifted.
  EXPECT_FLOAT_EQ(Input::GetTouch(0).deltaTime, 0.0f);
  EXPECT_FLOAT_EQ(Input::GetTouch(0).pressure, 1.0f);
}

}  // namespace
}  // namespace cv
