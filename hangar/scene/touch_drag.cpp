/*
 * Turns touches or the mouse into the fingers_ list and raises tap and pressure events from it.
 * Each Update takes one path, and both share fingers_ and tracking_, which tells whether a drag is
 * on. Interface hits are filtered when a finger starts and again before an event is raised, so a
 * drag may cross the interface but cannot tap it.
 */
#include "hangar/scene/touch_drag.h"

#include <algorithm>

#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"

namespace cv {

void TouchDrag::Awake() {
  const float dpi = Screen::dpi() > 0.0f ? Screen::dpi() : DefaultDpi;
  // Makes movement depend on physical distance rather than pixels: at 160 dpi the factor is 0.4 /
  // 160 = 0.0025, so 100 pixels give 0.25; at 320 dpi the same 100 pixels give 0.125.
  dragMod_ = dragFactor / dpi;
}

bool TouchDrag::UIClick(const Vector2& position, bool /*checkTag*/) {
  EventSystem* events = EventSystem::current();
  if (!events) return false;
  hits_.clear();
  hits_ = events->RaycastAll(position);
  return std::any_of(hits_.begin(), hits_.end(), [](const RaycastResult& r) {
    GameObject* go = r.gameObject.Get();
    // A world object blocks input only on the interface layer, so other scene objects under the
    // pointer leave it free for dragging and tapping.
    return go && (!r.worldObject || go->layer() == UILayer);
  });
}

void TouchDrag::CheckPressure(const Finger& finger) {
  // Runs at each refresh of a touch, so a finger held hard raises the event again every time.
  if (finger.Pressure > minimumPressureToFire && !UIClick(finger.LastPosition, false)) PressureHappened.Raise();
}

void TouchDrag::CheckTap(const Finger& finger) {
  // Compares the straight line from start to last position: an offset of (2, 2) is about 2.83
  // pixels and passes the default 3, while (3, 0) does not. The interface raycast comes last, so
  // it runs only for gestures that are short and still enough.
  if ((finger.LastPosition - finger.StartPosition).magnitude() < tapTolerance &&
      Time::timeAsDouble() - finger.StartTime < TapSeconds && !UIClick(finger.LastPosition, false))
    TapHappened.Raise(finger.LastPosition);
}

void TouchDrag::Update() {
  if (Input::touchScreen()) UpdateTouches();
  else UpdateMouse();
}

TouchDrag::Finger* TouchDrag::FindFinger(int trackId) {
  for (Finger& f : fingers_)
    if (f.TrackId == trackId) return &f;
  return nullptr;
}

void TouchDrag::Refresh(Finger& finger, const Touch& touch) {
  // Needs the previous LastPosition, so it comes before that is overwritten.
  finger.InputDelta = (touch.position - finger.LastPosition) * dragMod_;
  finger.LastPosition = touch.position;
  finger.Pressure = touch.pressure;
  finger.Phase = static_cast<int>(touch.phase);
  finger.DeltaTime = touch.deltaTime;
  CheckPressure(finger);
}

void TouchDrag::UpdateTouches() {
  const double now = Time::timeAsDouble();
  // A copy: raising events may reach code that writes the input.
  const std::vector<Touch> touches = Input::touches();
  for (const Touch& touch : touches) {
    switch (touch.phase) {
      case TouchPhase::Began: {
        // A touch refused here gets no finger, so its later phases find nothing and are ignored
        // until it lifts.
        if (UIClick(touch.position, true) || (!multiTouch && tracking_)) break;
        tracking_ = true;
        Finger f;
        f.LastPosition = f.StartPosition = touch.position;
        f.TrackId = touch.fingerId;
        f.StartTime = now;
        f.Pressure = touch.pressure;
        f.Phase = static_cast<int>(touch.phase);
        f.DeltaTime = touch.deltaTime;
        fingers_.push_back(f);
        CheckPressure(fingers_.back());
        break;
      }
      case TouchPhase::Moved: {
        Finger* f = FindFinger(touch.fingerId);
        if (!f || !tracking_) break;
        if (f->StartedMovingTime == 0.0) f->StartedMovingTime = now;
        Refresh(*f, touch);
        break;
      }
      case TouchPhase::Stationary: {
        Finger* f = FindFinger(touch.fingerId);
        if (f && tracking_) Refresh(*f, touch);
        break;
      }
      case TouchPhase::Ended:
      case TouchPhase::Canceled: {
        Finger* f = FindFinger(touch.fingerId);
        if (!f) break;
        // Counted before the removal: with one finger left, this is the last, and the drag ends
        // with it.
        if (fingers_.size() == 1) tracking_ = false;
        // Copied because f points into fingers_ and the erase would leave it dangling. The finger
        // goes before the tap is raised, so listeners no longer see it in Fingers().
        const Finger ended = *f;
        std::erase_if(fingers_, [&](const Finger& x) { return x.TrackId == ended.TrackId; });
        CheckTap(ended);
        break;
      }
    }
  }
}

void TouchDrag::UpdateMouse() {
  const Vector2 pointer = Input::mousePosition();
  if (!Input::GetMouseButton(0)) {
    tracking_ = false;
    // Rearms the press, so the next held frame can start a new finger.
    FirstClick = true;
    if (Finger* f = FindFinger(0)) {
      const Finger ended = *f;
      fingers_.clear();
      CheckTap(ended);
    }
    fingers_.clear();
    return;
  }
  if (FirstClick) {
    // Pressed over the interface: the drag waits for the pointer to leave it.
    if (UIClick(pointer, true)) return;
    tracking_ = true;
    FirstClick = false;
    Finger f;
    f.LastPosition = f.StartPosition = pointer;
    f.StartTime = Time::timeAsDouble();
    f.TrackId = 0;
    fingers_.push_back(f);
    return;
  }
  // FirstClick is public and can be false with no finger present; front() on an empty vector is
  // undefined.
  if (fingers_.empty()) return;
  Finger& f = fingers_.front();
  // A still pointer gives a zero delta here, so readers do not go on applying the last movement.
  f.InputDelta = (pointer - f.LastPosition) * dragMod_;
  f.LastPosition = pointer;
  if (f.StartedMovingTime == 0.0) f.StartedMovingTime = Time::timeAsDouble();
}

}  // namespace cv
