#pragma once
// The hangar's touch input: raw touches (phones) or the mouse (elsewhere)
// become tracked fingers with per-frame movement scaled by the screen's
// density, for the orbit camera to read in its after-frame update. A
// gesture that begins over the menu interface never becomes a finger.
//
// Touch path, per touch: Began adds a finger (unless over the interface, or
// a second one while tracking without multiTouch); Moved and Stationary
// refresh it; Ended or Canceled checks for a tap and removes it. Mouse
// path: the left button starts one finger (id 0) on the first held frame
// off the interface and drags it, over the interface too, until released.
#include <vector>

#include "platform/core/event.h"
#include "platform/math/vector2.h"
#include "platform/scene/component.h"
#include "platform/ui/event_system.h"

namespace cv {

class TouchDrag : public Component {
 public:
  struct Finger {
    Vector2 LastPosition;
    // The last update's movement, already scaled by dragMod.
    Vector2 InputDelta;
    // The platform's finger id; 0 for the mouse.
    int TrackId = 0;
    // Game-clock times: down, and first move (0 until then); double, so that
    // the 0.2 s of a tap is not lost to rounding late in a session.
    double StartTime = 0.0;
    double StartedMovingTime = 0.0;
    Vector2 StartPosition;
    float Pressure = 0.0f;
    // Began, moved, stationary, ended, cancelled = 0 to 4.
    int Phase = 0;
    float DeltaTime = 0.0f;
  };

  // The interface layer: hits of interface graphics count as on it too,
  // since interface nodes here need not carry the layer.
  static constexpr int UILayer = 5;
  static constexpr double TapSeconds = 0.2;
  static constexpr float DefaultDpi = 160.0f;

  float dragFactor = 0.4f;
  bool multiTouch = false;
  // Screen pixels.
  float tapTolerance = 3.0f;
  float minimumPressureToFire = 5.0f;
  // On the mouse path: no drag has started yet.
  bool FirstClick = true;

  Event<Vector2> TapHappened;
  Event<> PressureHappened;

  float MinimumPressureToFire() const { return minimumPressureToFire; }
  void SetMinimumPressureToFire(float value) { minimumPressureToFire = value; }
  bool IsDragging() const { return tracking_; }
  const std::vector<Finger>& Fingers() const { return fingers_; }
  float dragMod() const { return dragMod_; }

  // Whether an interface element lies at the screen position; false without
  // an event system. `checkTag` changes nothing.
  bool UIClick(const Vector2& position, bool checkTag);
  void CheckPressure(const Finger& finger);
  void CheckTap(const Finger& finger);

 protected:
  void Awake() override;
  void Update() override;

 private:
  void UpdateTouches();
  void UpdateMouse();
  Finger* FindFinger(int trackId);
  void Refresh(Finger& finger, const struct Touch& touch);

  bool tracking_ = false;
  float dragMod_ = 1.0f;
  std::vector<RaycastResult> hits_;
  std::vector<Finger> fingers_;
};

}  // namespace cv
