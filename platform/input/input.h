#pragma once
// The player's devices as the game reads them: touches with their phases,
// the mouse, keys, one gamepad, and the accelerometer. The window back end
// writes this state from its events once per frame (Begin, then the
// events); tests write it the same way. Without a window it stays empty,
// with the device lying flat (acceleration 0, 0, -1).
#include <vector>

#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace cv {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;       // pixels from the lower left
  Vector2 deltaPosition;  // since the last frame
  TouchPhase phase = TouchPhase::Began;
  // As the screen reports it; 1 where it cannot tell.
  float pressure = 1.0f;
  // Unscaled seconds since this touch's previous sample (0 for the first).
  float deltaTime = 0.0f;
};

enum class KeyCode {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Backspace, Tab,
  LeftArrow, RightArrow, UpArrow, DownArrow,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  BackQuote,
  Count
};

enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
enum class GamepadButton {
  South, East, West, North, Back, Start, LeftShoulder, RightShoulder, LeftStick, RightStick,
  DPadUp, DPadDown, DPadLeft, DPadRight, Count
};

class Input {
 public:
  static int touchCount();
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();
  // Whether the game reads the touch screen rather than the mouse (phones);
  // tests and a desktop build may set it.
  static bool touchScreen();
  static void SetTouchScreen(bool touch);

  // 0 left, 1 right, 2 middle.
  static Vector2 mousePosition();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mouseScrollDelta();

  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();

  static bool gamepadConnected();
  // Sticks -1..1 (y up), triggers 0..1.
  static float GetGamepadAxis(GamepadAxis axis);
  static bool GetGamepadButton(GamepadButton button);

  // In g, device axes: x right, y up the screen, z out of the back.
  static Vector3 acceleration();

  // --- Writing (the window back end, tests) ---
  // Starts a frame: ended touches leave, began ones become stationary, the
  // down/up marks and the scroll clear.
  static void BeginFrame();
  static void SetKey(KeyCode key, bool down);
  static void SetMousePosition(const Vector2& position);
  static void SetMouseButton(int button, bool down);
  static void AddMouseScroll(const Vector2& delta);
  static void TouchDown(int fingerId, const Vector2& position, float pressure = 1.0f);
  static void TouchMove(int fingerId, const Vector2& position, float pressure = 1.0f);
  static void TouchUp(int fingerId, const Vector2& position, bool canceled = false, float pressure = 1.0f);
  static void SetGamepadConnected(bool connected);
  static void SetGamepadAxis(GamepadAxis axis, float value);
  static void SetGamepadButton(GamepadButton button, bool down);
  static void SetAcceleration(const Vector3& g);
  // Everything released, no touches, the device flat (the touch-screen
  // choice stays).
  static void Reset();
};

}  // namespace cv
