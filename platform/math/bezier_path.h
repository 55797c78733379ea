#pragma once
// A route made of cubic Bezier segments joined end to end, evaluated by the
// fraction of its length travelled: the convoy sails it at constant speed
// whatever the spacing of its control points. The length is measured once,
// by sampling, into a table of cumulative distances.
#include <vector>

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace cv {

class BezierPath {
 public:
  static constexpr int DefaultSamplesPerSegment = 64;

  BezierPath() = default;
  // points: anchor, control, control, anchor, control, control, anchor, ...
  // (3n + 1 points for n segments). A list of another size drops the
  // incomplete tail; fewer than 4 points make a path that sits at the first
  // point (or the origin).
  explicit BezierPath(std::vector<Vector3> points, int samplesPerSegment = DefaultSamplesPerSegment);
  // A smooth path through the anchors, controls placed a third of the way
  // along the neighbouring chords (Catmull-Rom tangents).
  static BezierPath ThroughAnchors(const std::vector<Vector3>& anchors,
                                   int samplesPerSegment = DefaultSamplesPerSegment);

  float Length() const { return distances_.empty() ? 0.0f : distances_.back(); }
  int SegmentCount() const { return static_cast<int>(points_.size() / 3); }
  const std::vector<Vector3>& Points() const { return points_; }

  // t is the fraction of the length, clamped to [0, 1]: the path holds its
  // ends. NaN reads as 0.
  Vector3 GetPointAtTime(float t) const;
  // Unit tangent in the direction of travel (forward for a degenerate path).
  Vector3 GetDirectionAtTime(float t) const;
  // Facing along the direction, world up kept up.
  Quaternion GetRotationAtTime(float t) const;

  Vector3 GetPointAtDistance(float distance) const { return GetPointAtTime(DistanceToTime(distance)); }

 private:
  struct Parameter {
    int segment = 0;
    float u = 0.0f;
  };
  float DistanceToTime(float distance) const;
  Parameter Locate(float t) const;
  Vector3 Evaluate(const Parameter& p) const;
  Vector3 Derivative(const Parameter& p) const;

  std::vector<Vector3> points_;
  int samplesPerSegment_ = DefaultSamplesPerSegment;
  // distances_[i]: length from the start to sample i; samples are evenly
  // spaced in the curve parameter, samplesPerSegment_ per segment.
  std::vector<float> distances_;
};

}  // namespace cv
