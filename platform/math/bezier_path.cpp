/*
 * Turns a fraction of a route's length into a point, direction or rotation. The constructor trims
 * the point list to whole segments, then walks the curve once and records the running length at
 * each sample. Queries go through Locate, which searches that table for a segment and a local
 * parameter, and Evaluate or Derivative applies the cubic there. The table matches the points only
 * because neither changes after construction.
 */
#include "platform/math/bezier_path.h"

#include <algorithm>
#include <cmath>

namespace cv {

BezierPath::BezierPath(std::vector<Vector3> points, int samplesPerSegment)
    : points_(std::move(points)), samplesPerSegment_(std::max(1, samplesPerSegment)) {
  if (points_.size() < 4) {
    // Keeps at most one point and leaves the distance table empty, which makes Length 0 and sends
    // Locate to its default result.
    points_.resize(std::min<std::size_t>(points_.size(), 1));
    return;
  }
  // Integer division drops the incomplete tail: 5 points give 4 / 3 * 3 + 1 = 4, and 8 give 7.
  // Evaluate below needs this done first.
  points_.resize((points_.size() - 1) / 3 * 3 + 1);
  const int segments = SegmentCount();
  distances_.reserve(static_cast<std::size_t>(segments * samplesPerSegment_ + 1));
  // The zero entry keeps index and sample number equal, so sample i sits at distances_[i].
  distances_.push_back(0.0f);
  Vector3 previous = points_.front();
  float total = 0.0f;
  for (int s = 0; s < segments; ++s) {
    // Starts at 1 because a segment's start is the last sample of the one before, or the zero
    // entry.
    for (int i = 1; i <= samplesPerSegment_; ++i) {
      const Vector3 p = Evaluate({s, static_cast<float>(i) / static_cast<float>(samplesPerSegment_)});
      total += Vector3::Distance(previous, p);
      distances_.push_back(total);
      previous = p;
    }
  }
}

BezierPath BezierPath::ThroughAnchors(const std::vector<Vector3>& anchors, int samplesPerSegment) {
  if (anchors.size() < 2) return BezierPath(anchors, samplesPerSegment);
  std::vector<Vector3> points;
  points.reserve((anchors.size() - 1) * 3 + 1);
  const std::size_t last = anchors.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    // The first and last anchors have no outer neighbour, so they stand in for it themselves.
    const Vector3& p0 = anchors[i == 0 ? 0 : i - 1];
    const Vector3& p1 = anchors[i];
    const Vector3& p2 = anchors[i + 1];
    const Vector3& p3 = anchors[std::min(i + 2, last)];
    points.push_back(p1);
    // The tangent at p1 is half of p2 - p0, and a Bezier control lies a third of the tangent away,
    // hence the 6. For anchors at z = 0 and 50 at the start of a path, the control is at 50 / 6,
    // about 8.33.
    points.push_back(p1 + (p2 - p0) / 6.0f);
    points.push_back(p2 - (p3 - p1) / 6.0f);
  }
  // Each pass adds an anchor and two controls, so the closing anchor completes the 3n + 1 layout.
  points.push_back(anchors.back());
  return BezierPath(std::move(points), samplesPerSegment);
}

float BezierPath::DistanceToTime(float distance) const {
  const float length = Length();
  return length > 0.0f ? distance / length : 0.0f;
}

BezierPath::Parameter BezierPath::Locate(float t) const {
  if (distances_.size() < 2) return {};
  if (!(t > 0.0f)) return {0, 0.0f};  // also NaN
  if (t >= 1.0f) return {SegmentCount() - 1, 1.0f};
  const float target = t * Length();
  // First sample at or beyond the target, then linear between it and the one before.
  const auto it = std::lower_bound(distances_.begin(), distances_.end(), target);
  // Kept at 1 or more so that a sample before it exists.
  const auto hi = static_cast<int>(std::clamp<std::ptrdiff_t>(it - distances_.begin(), 1,
                                                              static_cast<std::ptrdiff_t>(distances_.size()) - 1));
  const int lo = hi - 1;
  const float span = distances_[static_cast<std::size_t>(hi)] - distances_[static_cast<std::size_t>(lo)];
  // Samples on the same spot have equal distances; the check avoids dividing by zero.
  const float within = span > 0.0f ? (target - distances_[static_cast<std::size_t>(lo)]) / span : 0.0f;
  // A fractional sample index. With 64 samples per segment, lo = 70 and within = 0.5 give 70.5,
  // which is segment 1 at u = 6.5 / 64, about 0.102.
  const float sample = static_cast<float>(lo) + std::clamp(within, 0.0f, 1.0f);
  int segment = std::min(lo / samplesPerSegment_, SegmentCount() - 1);
  const float u = (sample - static_cast<float>(segment * samplesPerSegment_)) / static_cast<float>(samplesPerSegment_);
  return {segment, std::clamp(u, 0.0f, 1.0f)};
}

Vector3 BezierPath::Evaluate(const Parameter& p) const {
  if (points_.empty()) return Vector3::zero();
  if (points_.size() < 4) return points_.front();
  const std::size_t base = static_cast<std::size_t>(p.segment) * 3;
  const Vector3& a = points_[base];
  const Vector3& b = points_[base + 1];
  const Vector3& c = points_[base + 2];
  const Vector3& d = points_[base + 3];
  const float u = p.u;
  const float v = 1.0f - u;
  return a * (v * v * v) + b * (3.0f * v * v * u) + c * (3.0f * v * u * u) + d * (u * u * u);
}

Vector3 BezierPath::Derivative(const Parameter& p) const {
  if (points_.size() < 4) return Vector3::zero();
  const std::size_t base = static_cast<std::size_t>(p.segment) * 3;
  const Vector3& a = points_[base];
  const Vector3& b = points_[base + 1];
  const Vector3& c = points_[base + 2];
  const Vector3& d = points_[base + 3];
  const float u = p.u;
  const float v = 1.0f - u;
  // The slope with respect to u, so its length is not 1 and can be 0 where control points
  // coincide.
  return (b - a) * (3.0f * v * v) + (c - b) * (6.0f * v * u) + (d - c) * (3.0f * u * u);
}

Vector3 BezierPath::GetPointAtTime(float t) const { return Evaluate(Locate(t)); }

Vector3 BezierPath::GetDirectionAtTime(float t) const {
  const Parameter p = Locate(t);
  Vector3 d = Derivative(p);
  // A control point on its anchor leaves no tangent there: look a step along.
  if (d.sqrMagnitude() < 1e-12f && points_.size() >= 4) {
    const float step = 1e-3f;
    const Parameter q{p.segment, p.u < 1.0f - step ? p.u + step : p.u - step};
    // Near the segment's end the step goes backwards, and the operands swap so that the result
    // still points along the travel.
    d = p.u < 1.0f - step ? Evaluate(q) - Evaluate(p) : Evaluate(p) - Evaluate(q);
  }
  return d.sqrMagnitude() < 1e-12f ? Vector3::forward() : d.normalized();
}

Quaternion BezierPath::GetRotationAtTime(float t) const { return Quaternion::LookRotation(GetDirectionAtTime(t)); }

}  // namespace cv
