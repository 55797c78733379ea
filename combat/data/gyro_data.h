#pragma once
// Tuning of tilt steering: per axis, the sensor deviation that gives full
// steering and the response curve up to it, a cubic Bezier from (0, 0) to
// (1, 1). The tilt sub-view of the HUD reads it; remotely configured as
// "Gyro".
#include <cmath>

#include "shell/config/remote_config.h"
#include "platform/files/json.h"
#include "platform/scene/data_asset.h"

namespace cv {

struct Point2D {
  float X = 0.0f;
  float Y = 0.0f;
  CV_JSON_RECORD(Point2D, X, Y)
};

struct BezierControlConfig {
  Point2D P1;
  Point2D P2;
  CV_JSON_RECORD(BezierControlConfig, P1, P2)
};

struct GyroAxisConfig {
  float Clamp = 0.4f;  // in g
  BezierControlConfig BezierControl{{0.3f, 0.0f}, {0.7f, 1.0f}};
  CV_JSON_RECORD(GyroAxisConfig, Clamp, BezierControl)
};

struct GyroConfig {
  GyroAxisConfig Roll;
  GyroAxisConfig Pitch;
  CV_JSON_RECORD(GyroConfig, Roll, Pitch)
};

class GyroData : public RemoteConfigurableData<GyroConfig> {
 public:
  explicit GyroData(std::string configKey = "Gyro", GyroConfig authored = {})
      : RemoteConfigurableData(std::move(configKey), std::move(authored)) {}

  const GyroAxisConfig& Roll() const { return RemoteConfig().Roll; }
  const GyroAxisConfig& Pitch() const { return RemoteConfig().Pitch; }
  float GetRollCurveValue(float t) const { return GetBezierCurveValue(t, Roll().BezierControl.P1, Roll().BezierControl.P2); }
  float GetPitchCurveValue(float t) const {
    return GetBezierCurveValue(t, Pitch().BezierControl.P1, Pitch().BezierControl.P2);
  }
  // The curve's y at parameter t (not at x = t).
  static float GetBezierCurveValue(float t, const Point2D& p1, const Point2D& p2) {
    const float u = 1.0f - t;
    return 3.0f * u * u * t * p1.Y + 3.0f * u * t * t * p2.Y + t * t * t;
  }
};

}  // namespace cv
