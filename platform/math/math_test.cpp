/*
 * Pins down the conventions of the math types with small worked cases: axis directions and
 * rotation order, angle ranges, rounding, interpolation, curves, colour text and rectangle edges.
 * Rotations are mostly checked by applying them to a vector or by the angle between two of them,
 * because different Euler angles can describe the same rotation. The z-only Euler functions are
 * held to a stricter standard and must match the full ones bit for bit.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "platform/math/animation_curve.h"
#include "platform/math/color.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "platform/math/rect.h"

namespace cv {
namespace {

// The tolerance is in degrees.
bool SameRotation(const Quaternion& a, const Quaternion& b) { return Quaternion::Angle(a, b) < 0.01f; }

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(EulerTest, PositiveXPitchesNoseDownYYawsRightZRolls) {
  ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), {0, -1, 0});
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), {1, 0, 0});
  // Roll: the right wing rises with a positive z.
  ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), {0, 1, 0});
  // Roll turns about the forward axis, so forward itself must not move.
  ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::forward(), {0, 0, 1});
}

TEST(EulerTest, AppliedZThenXThenYAboutFixedAxes) {
  // The rightmost factor acts first: roll 10, then pitch 20, then yaw 30. Euler takes the same
  // angles in x, y, z order.
  Quaternion composed = Quaternion::Euler(0, 30, 0) * Quaternion::Euler(20, 0, 0) * Quaternion::Euler(0, 0, 10);
  EXPECT_TRUE(SameRotation(Quaternion::Euler(20, 30, 10), composed));
}

TEST(EulerTest, ExtractionRoundTripsInZeroTo360) {
  struct Case {
    Vector3 in;
    Vector3 out;
  };
  // Negative angles come back wrapped, -10 as 350, and 370 comes back as 10. A pitch of 300 is
  // unchanged because it equals -60, which is still within 90 degrees of level.
  const Case cases[] = {
      {{10, 20, 30}, {10, 20, 30}},     {{-10, -20, -30}, {350, 340, 330}}, {{0, 370, 0}, {0, 10, 0}},
      {{45, 180, 90}, {45, 180, 90}},   {{89, 1, 2}, {89, 1, 2}},           {{0, 0, 0}, {0, 0, 0}},
      {{300, 200, 100}, {300, 200, 100}},
  };
  for (const auto& c : cases) {
    Vector3 e = Quaternion::Euler(c.in).eulerAngles();
    SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.z);
    // Wider than the helper's default, because neighbouring floats near 350 are already about 3e-5
    // apart.
    ExpectNear(e, c.out, 2e-3f);
    EXPECT_TRUE(SameRotation(Quaternion::Euler(e), Quaternion::Euler(c.in)));
    for (float a : {e.x, e.y, e.z}) {
      EXPECT_GE(a, 0.0f);
      // The range excludes 360, so a full turn has to be reported as 0.
      EXPECT_LT(a, 360.0f);
    }
  }
  // Pitch past 90 is expressed by other angles, but the rotation is the same.
  Quaternion q = Quaternion::Euler(120, 0, 0);
  EXPECT_TRUE(SameRotation(Quaternion::Euler(q.eulerAngles()), q));
  // Gimbal lock.
  Quaternion g = Quaternion::Euler(90, 30, 0);
  EXPECT_TRUE(SameRotation(Quaternion::Euler(g.eulerAngles()), g));
}

// Unlike ==, this tells 0.0 from -0.0 and lets a NaN match a NaN with the same bits.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameBits(const Quaternion& a, const Quaternion& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}

// The z-only forms stand in for the full ones in the flight step, whose
// results must not move by a bit.
TEST(EulerTest, TheZOnlyFormsGiveTheFullFormsBits) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Covers both zeros, tiny and huge angles, several turns and the non-finite values, where a
  // shortcut could differ from the full formula.
  for (float z : {0.0f, -0.0f, 1e-30f, -1e-30f, 0.3f, -7.5f, 45.0f, -45.0f, 89.99f, 180.0f, -270.0f, 1234.5f,
                  1e20f, inf, -inf, nan}) {
    SCOPED_TRACE(z);
    EXPECT_TRUE(SameBits(Quaternion::EulerZ(z), Quaternion::Euler(0.0f, 0.0f, z)));
  }
  const Quaternion rotations[] = {
      Quaternion::identity(),
      {0.0f, 0.0f, -0.0f, 1.0f},
      Quaternion::Euler(10, 20, 30),
      Quaternion::Euler(-5, 170, -100),
      Quaternion::Euler(90, 30, 15),   // gimbal lock: z folds into y
      Quaternion::Euler(-90, 0, 40),
      Quaternion::Euler(89.99f, 0, 3),
      Quaternion::EulerZ(-0.0f),
      {0.1f, -0.2f, 0.3f, 0.5f},  // not unit
      {0.0f, 0.0f, 0.0f, 0.0f},
      {nan, 0.0f, 0.0f, 1.0f},
      {0.0f, 0.0f, inf, 1.0f},
  };
  for (const Quaternion& q : rotations) {
    SCOPED_TRACE(testing::Message() << q.x << "," << q.y << "," << q.z << "," << q.w);
    // The inputs include quaternions that are not valid rotations, so the match has to hold for
    // them too.
    EXPECT_TRUE(SameBits(q.eulerAngleZ(), q.eulerAngles().z));
  }
}

TEST(QuaternionTest, Constructions) {
  ExpectNear(Quaternion::AngleAxis(90, Vector3::up()) * Vector3::forward(), {1, 0, 0});
  Quaternion look = Quaternion::LookRotation({1, 0, 0});
  ExpectNear(look * Vector3::forward(), {1, 0, 0});
  ExpectNear(look * Vector3::up(), {0, 1, 0});
  ExpectNear(Quaternion::FromToRotation({0, 0, 1}, {0, 1, 0}) * Vector3::forward(), {0, 1, 0});
  // Opposite directions have no single turning axis, since their cross product is zero, so only
  // the end result is checked.
  ExpectNear(Quaternion::FromToRotation({0, 0, 1}, {0, 0, -1}) * Vector3::forward(), {0, 0, -1});
  Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(0, 70, 0);
  EXPECT_NEAR(Quaternion::Angle(a, b), 60.0f, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::RotateTowards(a, b, 15)), 15.0f, 1e-3f);
  // The step of 100 is more than the 60 degrees between them, so it stops at b.
  EXPECT_TRUE(Quaternion::RotateTowards(a, b, 100) == b);
  EXPECT_NEAR(Quaternion::Slerp(a, b, 0.5f).eulerAngles().y, 40.0f, 1e-3f);
  // At the halfway point Lerp and Slerp agree by symmetry: (10 + 70) / 2 = 40.
  EXPECT_NEAR(Quaternion::Lerp(a, b, 0.5f).eulerAngles().y, 40.0f, 1e-3f);
  EXPECT_TRUE(Quaternion::Inverse(a) * a == Quaternion::identity());
}

TEST(Vector3Test, Operations) {
  EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
  EXPECT_EQ(Vector3::ProjectOnPlane({1, 2, 3}, Vector3::up()), Vector3(1, 0, 3));
  // The target's length must not scale the result: the dot product 4 over the squared length 4
  // gives 1 times (0, 2, 0).
  EXPECT_EQ(Vector3::Project({1, 2, 3}, {0, 2, 0}), Vector3(0, 2, 0));
  EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {0, 0, 1}), 90.0f, 1e-4f);
  EXPECT_NEAR(Vector3::SignedAngle({0, 0, 1}, {1, 0, 0}, Vector3::up()), 90.0f, 1e-4f);
  // Swapping the two vectors flips the sign as seen about the same axis.
  EXPECT_NEAR(Vector3::SignedAngle({1, 0, 0}, {0, 0, 1}, Vector3::up()), -90.0f, 1e-4f);
  EXPECT_EQ(Vector3::Reflect({1, -1, 0}, Vector3::up()), Vector3(1, 1, 0));
  EXPECT_EQ(Vector3::ClampMagnitude({3, 4, 0}, 1), Vector3(0.6f, 0.8f, 0));
  EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), Vector3(3, 0, 0));
  // A step longer than the remaining distance lands on the target and does not pass it.
  EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), Vector3(1, 0, 0));
  // Very short vectors give zero, so their noise is not blown up to unit length.
  EXPECT_EQ(Vector3::Normalize({1e-6f, 0, 0}), Vector3::zero());
  // The angle limit is in radians. Half of the 90 degree gap gives equal x and z.
  ExpectNear(Vector3::RotateTowards({0, 0, 1}, {1, 0, 0}, 45 * Mathf::Deg2Rad, 0),
             {std::sqrt(0.5f), 0, std::sqrt(0.5f)});
  Vector3 velocity;
  // velocity is both read and written, so a caller must keep it between steps.
  Vector3 p = Vector3::SmoothDamp({0, 0, 0}, {10, 0, 0}, velocity, 0.5f, Mathf::Infinity, 0.1f);
  EXPECT_GT(p.x, 0.0f);
  EXPECT_LT(p.x, 10.0f);
  EXPECT_GT(velocity.x, 0.0f);
}

TEST(MathfTest, EngineFormulas) {
  // Halves go to the even neighbour: 2.5 to 2, 3.5 to 4.
  EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
  EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
  EXPECT_EQ(Mathf::RoundToInt(-2.5f), -2);
  EXPECT_EQ(Mathf::RoundToInt(2.6f), 3);
  // The result is not negative, where fmod would give -1.
  EXPECT_FLOAT_EQ(Mathf::Repeat(-1.0f, 360.0f), 359.0f);
  // Rises to 2, then comes back by 1.
  EXPECT_FLOAT_EQ(Mathf::PingPong(3.0f, 2.0f), 1.0f);
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f);
  EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10.0f, 350.0f), -20.0f);
  // Takes the short way, 350 + 20 * 0.5, and does not wrap the result to 0.
  EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
  // An empty range gives 0 and not a division by zero.
  EXPECT_FLOAT_EQ(Mathf::InverseLerp(10, 10, 15), 0.0f);
  EXPECT_FLOAT_EQ(Mathf::Lerp(0, 10, 2), 10.0f);
  EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(0, 10, 2), 20.0f);
  EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
  EXPECT_FLOAT_EQ(Mathf::Sign(0.0f), 1.0f);
  EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
  float v = 0;
  float x = 0;
  // 200 steps of 0.02 make 4 seconds, over 13 times the smoothing time, so x has settled by the
  // end. v carries the speed from step to step.
  for (int i = 0; i < 200; ++i) x = Mathf::SmoothDamp(x, 10, v, 0.3f, Mathf::Infinity, 0.02f);
  EXPECT_NEAR(x, 10.0f, 1e-3f);
  EXPECT_LE(x, 10.0f);  // never overshoots
}

TEST(AnimationCurveTest, HermiteBetweenKeysClampedOutside) {
  AnimationCurve linear = AnimationCurve::Linear(0, 0, 2, 10);
  EXPECT_FLOAT_EQ(linear.Evaluate(1), 5.0f);
  EXPECT_FLOAT_EQ(linear.Evaluate(-1), 0.0f);
  EXPECT_FLOAT_EQ(linear.Evaluate(3), 10.0f);
  AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
  EXPECT_NEAR(ease.Evaluate(0.25f), 0.15625f, 1e-6f);  // 3t² − 2t³
  AnimationCurve tangents({Keyframe(0, 0, 0, 2), Keyframe(1, 1, 0, 0)});
  // h10·m0 + h01·1 at t = 0.5: 0.125·2 + 0.5.
  EXPECT_NEAR(tangents.Evaluate(0.5f), 0.75f, 1e-6f);
  // The infinite tangent leaves the first key, so its value 1 holds up to the second key.
  AnimationCurve step({Keyframe(0, 1, 0, Mathf::Infinity), Keyframe(1, 5)});
  EXPECT_FLOAT_EQ(step.Evaluate(0.9f), 1.0f);
  EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(1), 0.0f);
}

TEST(ColorTest, HtmlHexAndBytes) {
  Color c;
  ASSERT_TRUE(ColorUtility::TryParseHtmlString("#FF8000", c));
  EXPECT_EQ(Color32(c), Color32(255, 128, 0, 255));
  EXPECT_EQ(ColorUtility::ToHtmlStringRGB(c), "FF8000");
  // Short form in lower case with alpha: 'a' doubles to 0xAA, which is 170.
  ASSERT_TRUE(ColorUtility::TryParseHtmlString("#f00a", c));
  EXPECT_EQ(Color32(c), Color32(255, 0, 0, 170));
  // 0.5 * 255 is 127.5, which rounds to 128, or 80 in hex.
  EXPECT_EQ(ColorUtility::ToHtmlStringRGBA(Color(1, 1, 1, 0.5f)), "FFFFFF80");
  EXPECT_FALSE(ColorUtility::TryParseHtmlString("#12345", c));
  // Without '#' the text is looked up as a colour name, and no name matches.
  EXPECT_FALSE(ColorUtility::TryParseHtmlString("FF0000", c));
  ASSERT_TRUE(ColorUtility::TryParseHtmlString("red", c));
  EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
}

TEST(RectTest, ContainsAndOverlaps) {
  Rect r(0, 0, 10, 5);
  EXPECT_TRUE(r.Contains({0, 0}));
  // The far edges are outside, so adjoining rectangles do not both contain a shared edge point.
  EXPECT_FALSE(r.Contains({10, 5}));
  EXPECT_TRUE(r.Overlaps(Rect(9, 4, 5, 5)));
  // Touching at x = 10 is not an overlap.
  EXPECT_FALSE(r.Overlaps(Rect(10, 0, 5, 5)));
  // Built from a centre and a size, so it spans -1 to 1 on each axis; the new point moves only max
  // x, from 1 to 3.
  Bounds b({0, 0, 0}, {2, 2, 2});
  b.Encapsulate(Vector3(3, 0, 0));
  EXPECT_EQ(b.max(), Vector3(3, 1, 1));
}

}  // namespace
}  // namespace cv
