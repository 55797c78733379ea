/*
 * Gathers touch points into one path per pointer and sorts the paths into responsive and
 * unresponsive when the last pointer is released. LateUpdate reads the touches and drives Press,
 * Hold and Release, while the host's marks arrive separately through MarkValidTap and
 * MarkValidGesture. Press and Release share the pointer count that decides when a gesture starts
 * and when EndGesture flushes it. Marks and pressed buttons last at most until the first press of
 * the next gesture.
 */
#include "services/heatmaps/heatmaps_input_manager.h"

#include <cmath>

#include "platform/core/type_names.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/ui/event_system.h"
#include "services/heatmaps/heatmaps.h"

namespace cv {

namespace {

// Truncates to whole pixels. Marked taps and recorded points both pass through here, so a mark at
// 1100.7 and a release at 1100.2 are equal in the exact lookup of EndGesture.
HeatmapPoint PointOf(const Vector2& position) {
  return {static_cast<std::int32_t>(position.x), static_cast<std::int32_t>(position.y)};
}

bool IsButtonType(const Component& component) {
  std::string name = DemangledTypeName(typeid(component));
  if (const std::size_t scope = name.rfind("::"); scope != std::string::npos) name = name.substr(scope + 2);
  const std::string pattern = HeatmapsInputManager::buttonPattern;
  // The 6 is the length of the pattern and must change with it: it keeps the subtraction from
  // wrapping on shorter names.
  return name.size() >= 6 && name.compare(name.size() - pattern.size(), pattern.size(), pattern) == 0;
}

}  // namespace

void HeatmapsInputManager::Awake() {
  _previousWidth = Screen::width();
  _previousHeight = Screen::height();
  _countHoldingPointers = 0;
  _pendingPoints.clear();
  _pendingSelectable.clear();
  _validSelectables.clear();
  _validTaps.clear();
  _validGesturePointers.clear();
  // The capture manager must already be on the same object; without it LateUpdate records nothing.
  _captureManager = GetComponent<HeatmapsCaptureManager>();
}

void HeatmapsInputManager::MarkValidTap(const Vector2& position) { _validTaps.insert(PointOf(position)); }

// Marks each pending path, even that of a finger already lifted while another is down. Between
// gestures there are no paths, so the call has no effect.
void HeatmapsInputManager::MarkValidGesture() {
  for (const auto& [id, path] : _pendingPoints) _validGesturePointers.insert(id);
}

void HeatmapsInputManager::OnResolutionChanged() {
  if (_captureManager) _captureManager->OnResolutionChanged();
}

void HeatmapsInputManager::Update() {
  if (Screen::width() == _previousWidth && Screen::height() == _previousHeight) return;
  _previousWidth = Screen::width();
  _previousHeight = Screen::height();
  OnResolutionChanged();
}

void HeatmapsInputManager::LateUpdate() {
  if (!_captureManager || _captureManager->IsPaused()) return;
  const std::vector<Touch>& touches = Input::touches();
  for (std::size_t i = 0; i < touches.size(); ++i) {
    const auto id = static_cast<std::int32_t>(i);
    const HeatmapPoint point = PointOf(touches[i].position);
    switch (touches[i].phase) {
      case TouchPhase::Began: Press(id, point); break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: Hold(id, point); break;
      default: break;
    }
    if (touches[i].phase == TouchPhase::Ended || touches[i].phase == TouchPhase::Canceled) Release(id, point);
  }
}

void HeatmapsInputManager::Press(int pointerId, HeatmapPoint point) {
  if (_pendingPoints.erase(pointerId)) --_countHoldingPointers;
  // A count of 0 before the increment means a new gesture, so a tap marked between touches is
  // dropped here.
  if (_countHoldingPointers++ == 0) {
    _pendingPoints.clear();
    _pendingSelectable.clear();
    _validSelectables.clear();
    _validTaps.clear();
    _validGesturePointers.clear();
  }
  _pendingPoints[pointerId] = {point};
  EventSystem* events = EventSystem::current();
  const Vector2 at(static_cast<float>(point.x), static_cast<float>(point.y));
  // Over a UI element: the event system's hit test finds something there.
  if (events && !events->RaycastAll(at).empty())
    if (Component* button = FindButton(point, nullptr)) _pendingSelectable[pointerId] = button;
}

void HeatmapsInputManager::Hold(int pointerId, HeatmapPoint point) {
  if (auto path = _pendingPoints.find(pointerId); path != _pendingPoints.end()) path->second.push_back(point);
}

void HeatmapsInputManager::Release(int pointerId, HeatmapPoint point) {
  if (auto path = _pendingPoints.find(pointerId); path != _pendingPoints.end()) path->second.push_back(point);
  // The null check on the pressed button matters: given a null start, FindButton looks for any
  // button, and finding none would equal the null pointer and pass as a match.
  if (auto pressed = _pendingSelectable.find(pointerId);
      pressed != _pendingSelectable.end() && pressed->second && EventSystem::current() &&
      FindButton(point, pressed->second.Get()) == pressed->second.Get())
    _validSelectables.insert(pointerId);
  if (_countHoldingPointers-- == 1) EndGesture();
}

void HeatmapsInputManager::EndGesture() {
  // Paths validated by button or gesture go first and are erased, so an id in both sets is counted
  // once and skipped by the loop below.
  for (std::set<std::int32_t>* valid : {&_validSelectables, &_validGesturePointers}) {
    for (std::int32_t id : *valid)
      if (auto path = _pendingPoints.find(id); path != _pendingPoints.end()) {
        if (_captureManager) _captureManager->AddResponsivePoints(path->second);
        _pendingPoints.erase(path);
      }
    valid->clear();
  }
  for (const auto& [id, path] : _pendingPoints) {
    if (!_captureManager) break;
    // Erasing the mark uses it up: if two paths end on one marked pixel, the lower id is
    // responsive and the other is not.
    if (!path.empty() && _validTaps.erase(path.back()))
      _captureManager->AddResponsivePoints(path);
    else
      _captureManager->AddUnresponsivePoints(path);
  }
  _pendingPoints.clear();
}

Component* HeatmapsInputManager::FindButton(HeatmapPoint point, const Component* start) const {
  EventSystem* events = EventSystem::current();
  if (!events) return nullptr;
  // A hit without a match doesn't end the search, so a label in front of a button still leads to
  // the button behind it.
  for (const RaycastResult& hit :
       events->RaycastAll(Vector2(static_cast<float>(point.x), static_cast<float>(point.y)))) {
    GameObject* object = hit.gameObject.Get();
    if (!object || !object->activeInHierarchy()) continue;
    for (int i = 0; i < object->componentCount(); ++i) {
      Component* component = object->GetComponentAt(i);
      if (start ? component == start : IsButtonType(*component)) return component;
    }
  }
  return nullptr;
}

}  // namespace cv
