/*
 * Rotates 2D vectors and maps a direction to a flat vector and back, with the heading taken from x
 * and z and the length from y.
 */
#include "match/objectsync/vector_ext.h"

#include <algorithm>
#include <cmath>

namespace cv {

Vector2 Vector2Ext::Rotate(Vector2 v, float degrees) {
  const float a = degrees * 0.017453292f;
  const float c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vector2 Vector3Ext::NormalizedVector3ToNonNormalizedVector2(const Vector3& v, float minY, float maxY) {
  // With bounds 0 and 1, (0.6, 0.8, 0) has band 0.8 and length 0.9, giving (0.9, 0).
  const float band = std::clamp((v.y - minY) / (maxY - minY), -1.0f, 1.0f);
  return Vector2(v.x, v.z).normalized() * (band * 0.5f + 0.5f);
}

Vector3 Vector3Ext::NonNormalizedVector2ToNormalizedVector3(Vector2 u, float minY, float maxY) {
  const float m = 2.0f * u.magnitude() - 1.0f;
  // Length zero carries no heading, so the result is straight down.
  if (m <= -1.0f) return {0.0f, -1.0f, 0.0f};
  const float y = (maxY - minY) * m + minY;
  // Undoes the example above: length 0.9 gives y 0.8 and a horizontal part of 0.6. The max keeps
  // the root from going NaN when y lies beyond 1 or -1.
  const Vector3 h = Vector3(u.x, 0.0f, u.y).normalized() * std::sqrt(std::max(0.0f, 1.0f - y * y));
  return {h.x, y, h.z};
}

}  // namespace cv
