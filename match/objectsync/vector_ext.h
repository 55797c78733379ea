#pragma once
// Small vector helpers of the object-sync toolkit, among them the packing of
// a direction with a height band into a 2D vector and back.
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace cv {

struct Vector2Ext {
  // Counter-clockwise by `degrees`.
  static Vector2 Rotate(Vector2 v, float degrees);
};

struct Vector3Ext {
  static Vector3 WithX(Vector3 v, float x) { v.x = x; return v; }
  static Vector3 WithY(Vector3 v, float y) { v.y = y; return v; }
  static Vector3 WithZ(Vector3 v, float z) { v.z = z; return v; }
  static Vector3 WithXY(Vector3 v, float x, float y) { v.x = x; v.y = y; return v; }
  static Vector3 WithXZ(Vector3 v, float x, float z) { v.x = x; v.z = z; return v; }
  static Vector3 WithYZ(Vector3 v, float y, float z) { v.y = y; v.z = z; return v; }

  static float TransportToNormalRange(float value, float minY, float maxY) { return (value - minY) / (maxY - minY); }
  static float UntransportToNormalRange(float value, float minY, float maxY) { return (maxY - minY) * value + minY; }

  // The horizontal direction of `v`, as long as its height within the band
  // (from 0 at the bottom, or below, to 1 at the top).
  static Vector2 NormalizedVector3ToNonNormalizedVector2(const Vector3& v, float minY, float maxY);
  // Back to a unit vector; a length of 0 means straight down.
  static Vector3 NonNormalizedVector2ToNormalizedVector3(Vector2 u, float minY, float maxY);
};

}  // namespace cv
