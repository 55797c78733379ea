#pragma once
// The heatmaps' touch recorder: follows every touch from press to release,
// one point per frame, and when the last finger leaves hands each path to
// the current capture: responsive when its press and release were on the
// same button, or the host marked its gesture or its end point as having
// done something; unresponsive otherwise. It also reports screen size
// changes, which restart the capture.
//
//   idle (no touch held) --press--> gesture (paths grow)
//   gesture --release of the last touch--> idle (paths flushed into the capture)
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "platform/math/vector2.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "services/heatmaps/heatmaps_records.h"

namespace cv {

class HeatmapsCaptureManager;

class HeatmapsInputManager final : public Component {
 public:
  static constexpr const char* buttonPattern = "Button";

  void MarkValidTap(const Vector2& position);
  void MarkValidGesture();
  void OnResolutionChanged();

  int HoldingPointers() const { return _countHoldingPointers; }

 protected:
  void Awake() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void Press(int pointerId, HeatmapPoint point);
  void Hold(int pointerId, HeatmapPoint point);
  void Release(int pointerId, HeatmapPoint point);
  void EndGesture();
  // The front-most button under the point: `start` itself when given, else
  // the first component whose type name ends in "Button".
  Component* FindButton(HeatmapPoint point, const Component* start) const;

  std::int32_t _previousWidth = 0;
  std::int32_t _previousHeight = 0;
  std::int32_t _countHoldingPointers = 0;
  std::map<std::int32_t, std::vector<HeatmapPoint>> _pendingPoints;
  std::map<std::int32_t, Ref<Component>> _pendingSelectable;
  std::set<std::int32_t> _validSelectables;
  std::set<HeatmapPoint> _validTaps;
  std::set<std::int32_t> _validGesturePointers;
  HeatmapsCaptureManager* _captureManager = nullptr;
};

}  // namespace cv
