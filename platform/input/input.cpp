/*
 * Keeps all device state in one static object that the writers fill and the readers look up.
 * BeginFrame clears the marks that last one frame and must come before that frame's events, or it
 * would wipe what they reported. Keys and mouse buttons turn changes of level into down and up
 * marks, while touches go through phases, with a separate table of sample times behind their
 * deltaTime. Nothing is locked, so writers and readers must share a thread.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "platform/scene/runtime.h"
#include "platform/scene/time.h"

namespace cv {
namespace {

struct Pressed {
  bool held = false, down = false, up = false;
  // Only a change sets a mark, so a repeated press gives no second down. A press and release
  // within one frame leaves held false with both marks set, so a short tap is still seen.
  void Set(bool value) {
    if (value && !held) down = true;
    if (!value && held) up = true;
    held = value;
  }
};

struct State {
  std::vector<Touch> touches;
  Vector2 mouse;
  std::array<Pressed, 3> mouseButtons;
  Vector2 scroll;
  std::array<Pressed, static_cast<std::size_t>(KeyCode::Count)> keys;
  bool gamepad = false;
  std::array<float, static_cast<std::size_t>(GamepadAxis::Count)> axes{};
  std::array<bool, static_cast<std::size_t>(GamepadButton::Count)> buttons{};
  Vector3 acceleration{0.0f, 0.0f, -1.0f};
  // Unscaled time of each live touch's last sample.
  std::map<int, float> sampledAt;
};

// Held outside State so that Reset does not touch it.
bool& touchScreenFlag() {
#if defined(__ANDROID__) || defined(CORVANTIS_IOS)
  static bool touch = true;
#else
  static bool touch = false;
#endif
  return touch;
}

State& S() {
  static State s;
  return s;
}

template <typename E>
std::size_t Index(E e) {
  return static_cast<std::size_t>(e);
}

// A finished touch stays listed until the next frame, so a finger put down again at once appears
// twice; only the live entry is found.
Touch* Find(int fingerId) {
  for (Touch& t : S().touches)
    if (t.fingerId == fingerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
  return nullptr;
}

// With no Runtime the time is 0, and so is the difference between two such samples.
float Now() { return Runtime::Current() ? Time::unscaledTime() : 0.0f; }

// The time since the finger's previous sample, and this one noted.
float Sample(int fingerId) {
  const float now = Now();
  // Stores the time only when the finger has none yet. Samples at 2.0 and 2.25 seconds return 0
  // and then 0.25.
  auto [it, first] = S().sampledAt.try_emplace(fingerId, now);
  const float dt = first ? 0.0f : now - it->second;
  it->second = now;
  return dt;
}

float Pressure(float p) { return std::isfinite(p) ? std::max(p, 0.0f) : 0.0f; }

// NaN would pass through clamp, so it is caught first; an infinite value also becomes 0, not the
// nearer limit.
float Finite(float v, float lo, float hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f; }

}  // namespace

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index) {
  // An index out of range gives a default Touch, whose phase is Began, so check touchCount first.
  return index >= 0 && index < touchCount() ? S().touches[static_cast<std::size_t>(index)] : Touch{};
}
const std::vector<Touch>& Input::touches() { return S().touches; }
bool Input::touchScreen() { return touchScreenFlag(); }
void Input::SetTouchScreen(bool touch) { touchScreenFlag() = touch; }

Vector2 Input::mousePosition() { return S().mouse; }
bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && S().mouseButtons[static_cast<std::size_t>(b)].held; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && S().mouseButtons[static_cast<std::size_t>(b)].down; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && S().mouseButtons[static_cast<std::size_t>(b)].up; }
Vector2 Input::mouseScrollDelta() { return S().scroll; }

bool Input::GetKey(KeyCode k) { return k < KeyCode::Count && S().keys[Index(k)].held; }
bool Input::GetKeyDown(KeyCode k) { return k < KeyCode::Count && S().keys[Index(k)].down; }
bool Input::GetKeyUp(KeyCode k) { return k < KeyCode::Count && S().keys[Index(k)].up; }
bool Input::anyKey() {
  for (const Pressed& p : S().keys)
    if (p.held) return true;
  for (const Pressed& p : S().mouseButtons)
    if (p.held) return true;
  return false;
}

bool Input::gamepadConnected() { return S().gamepad; }
float Input::GetGamepadAxis(GamepadAxis a) { return a < GamepadAxis::Count ? S().axes[Index(a)] : 0.0f; }
bool Input::GetGamepadButton(GamepadButton b) { return b < GamepadButton::Count && S().buttons[Index(b)]; }

Vector3 Input::acceleration() { return S().acceleration; }

void Input::BeginFrame() {
  State& s = S();
  // Finished touches must leave before the loop below, which would turn them back into Stationary
  // ones.
  s.touches.erase(std::remove_if(s.touches.begin(), s.touches.end(),
                                 [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
                  s.touches.end());
  for (Touch& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vector2::zero();
  }
  for (Pressed& p : s.keys) p.down = p.up = false;
  for (Pressed& p : s.mouseButtons) p.down = p.up = false;
  s.scroll = Vector2::zero();
}

void Input::SetKey(KeyCode k, bool down) {
  if (k != KeyCode::None && k < KeyCode::Count) S().keys[Index(k)].Set(down);
}
void Input::SetMousePosition(const Vector2& p) { S().mouse = p; }
void Input::SetMouseButton(int b, bool down) {
  if (b >= 0 && b < 3) S().mouseButtons[static_cast<std::size_t>(b)].Set(down);
}
void Input::AddMouseScroll(const Vector2& d) { S().scroll = S().scroll + d; }

void Input::TouchDown(int fingerId, const Vector2& position, float pressure) {
  // A second down for a live finger counts as another sample: its phase and movement stay as they
  // were.
  if (Touch* t = Find(fingerId)) {
    t->position = position;
    t->pressure = Pressure(pressure);
    t->deltaTime = Sample(fingerId);
    return;
  }
  S().sampledAt.erase(fingerId);
  Touch touch{fingerId, position, Vector2::zero(), TouchPhase::Began};
  touch.pressure = Pressure(pressure);
  touch.deltaTime = Sample(fingerId);
  S().touches.push_back(touch);
}

void Input::TouchMove(int fingerId, const Vector2& position, float pressure) {
  Touch* t = Find(fingerId);
  if (!t) return;
  t->pressure = Pressure(pressure);
  t->deltaTime = Sample(fingerId);
  // Movement adds up over the frame's events: x going from 10 to 14 to 19 gives 4, then 9. The old
  // position is needed here, so it is replaced afterwards.
  t->deltaPosition = t->deltaPosition + (position - t->position);
  t->position = position;
  // A touch that began this frame reports Began until the next one.
  if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void Input::TouchUp(int fingerId, const Vector2& position, bool canceled, float pressure) {
  Touch* t = Find(fingerId);
  if (!t) return;
  t->pressure = Pressure(pressure);
  t->deltaTime = Sample(fingerId);
  // Comes after Sample, which would otherwise store the time again.
  S().sampledAt.erase(fingerId);
  t->deltaPosition = t->deltaPosition + (position - t->position);
  t->position = position;
  // The touch stays listed until BeginFrame so that readers can see it end; one that begins and
  // lifts within a frame is read only as finished.
  t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

void Input::SetGamepadConnected(bool connected) {
  S().gamepad = connected;
  // Cleared so that a stick or button held at the moment of unplugging does not stay held.
  if (!connected) {
    S().axes.fill(0.0f);
    S().buttons.fill(false);
  }
}
void Input::SetGamepadAxis(GamepadAxis a, float v) {
  if (a < GamepadAxis::Count) S().axes[Index(a)] = Finite(v, -1.0f, 1.0f);
}
void Input::SetGamepadButton(GamepadButton b, bool down) {
  if (b < GamepadButton::Count) S().buttons[Index(b)] = down;
}
void Input::SetAcceleration(const Vector3& g) {
  S().acceleration = {Finite(g.x, -8.0f, 8.0f), Finite(g.y, -8.0f, 8.0f), Finite(g.z, -8.0f, 8.0f)};
}

void Input::Reset() { S() = State{}; }

}  // namespace cv
