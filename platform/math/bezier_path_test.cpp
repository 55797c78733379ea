#include "platform/math/bezier_path.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace cv {
namespace {

void ExpectNearPath(const Vector3& a, const Vector3& b, float eps) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A straight segment whose controls crowd the start: by parameter it would
// race through the first half, by length it moves evenly.
BezierPath Straight() { return BezierPath({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 100}}); }

TEST(BezierPathTest, FractionIsOfTheLengthNotOfTheCurveParameter) {
  const BezierPath path = Straight();
  EXPECT_NEAR(path.Length(), 100.0f, 0.01f);
  for (float t : {0.1f, 0.25f, 0.5f, 0.9f}) ExpectNearPath(path.GetPointAtTime(t), {0, 0, 100 * t}, 0.05f);
  ExpectNearPath(path.GetPointAtDistance(30.0f), {0, 0, 30}, 0.05f);
}

TEST(BezierPathTest, HoldsItsEnds) {
  const BezierPath path = Straight();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float t;
    Vector3 at;
  } cases[] = {{0.0f, {0, 0, 0}}, {-3.0f, {0, 0, 0}}, {nan, {0, 0, 0}}, {1.0f, {0, 0, 100}}, {7.0f, {0, 0, 100}}};
  for (const Case& c : cases) ExpectNearPath(path.GetPointAtTime(c.t), c.at, 1e-4f);
}

TEST(BezierPathTest, QuarterCircleLengthAndHeading) {
  // The usual four-point approximation of a quarter circle of radius 10.
  const float k = 0.5522847f * 10.0f;
  const BezierPath path({{0, 0, 0}, {0, 0, k}, {10 - k, 0, 10}, {10, 0, 10}}, 256);
  EXPECT_NEAR(path.Length(), 10.0f * 3.14159265f / 2.0f, 0.02f);
  ExpectNearPath(path.GetRotationAtTime(0.0f) * Vector3::forward(), {0, 0, 1}, 1e-3f);
  ExpectNearPath(path.GetRotationAtTime(1.0f) * Vector3::forward(), {1, 0, 0}, 1e-3f);
  const Vector3 mid = path.GetDirectionAtTime(0.5f);
  EXPECT_NEAR(mid.x, std::sqrt(0.5f), 0.01f);
  EXPECT_NEAR(mid.z, std::sqrt(0.5f), 0.01f);
}

TEST(BezierPathTest, JoinedSegmentsAndAnchorsOnTheRoute) {
  const std::vector<Vector3> anchors{{0, 0, 0}, {0, 0, 50}, {50, 0, 50}, {50, 0, 100}};
  const BezierPath path = BezierPath::ThroughAnchors(anchors);
  EXPECT_EQ(path.SegmentCount(), 3);
  ExpectNearPath(path.GetPointAtTime(0.0f), anchors.front(), 1e-4f);
  ExpectNearPath(path.GetPointAtTime(1.0f), anchors.back(), 1e-4f);
  // Distance along the route grows with the fraction.
  float previous = -1.0f;
  for (int i = 0; i <= 20; ++i) {
    const Vector3 p = path.GetPointAtTime(i / 20.0f);
    const float along = p.x + p.z;
    EXPECT_GT(along, previous);
    previous = along;
  }
}

TEST(BezierPathTest, DegeneratePathsSitStill) {
  EXPECT_EQ(BezierPath().Length(), 0.0f);
  ExpectNearPath(BezierPath().GetPointAtTime(0.5f), {0, 0, 0}, 0.0f);
  const BezierPath one({{1, 2, 3}, {4, 5, 6}});
  ExpectNearPath(one.GetPointAtTime(0.7f), {1, 2, 3}, 0.0f);
  ExpectNearPath(one.GetDirectionAtTime(0.7f), Vector3::forward(), 0.0f);
  // A tail that is no whole segment is ignored.
  EXPECT_EQ(BezierPath({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {9, 9, 9}}).SegmentCount(), 1);
  // Controls on their anchors still give a heading.
  const BezierPath flat({{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {10, 0, 0}});
  ExpectNearPath(flat.GetDirectionAtTime(0.0f), {1, 0, 0}, 1e-3f);
}

}  // namespace
}  // namespace cv
