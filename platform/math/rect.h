/*
 * Rect stores a corner and a size, Bounds a center and half its size, and both work out their
 * edges on demand. Rect.Contains leaves out the upper edges, so adjoining rectangles don't both
 * claim a point, whereas Bounds counts its faces as inside. Encapsulate rebuilds a box from its
 * corners through SetMinMax.
 */
#pragma once
// Axis-aligned 2D rectangle (x, y is the minimum corner) and 3D box.
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"

namespace cv {

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  constexpr Rect(Vector2 position, Vector2 size) : x(position.x), y(position.y), width(size.x), height(size.y) {}
  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }

  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 position() const { return {x, y}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 center() const { return {x + width / 2.0f, y + height / 2.0f}; }
  constexpr Vector2 min() const { return {xMin(), yMin()}; }
  constexpr Vector2 max() const { return {xMax(), yMax()}; }

  // Edges at the minimum are inside, at the maximum outside (negative sizes allowed).
  bool Contains(Vector2 p) const {
    // Sorting the edges handles negative sizes: x = 10 with width -4 spans 6 to 10.
    float x0 = Mathf::Min(x, xMax()), x1 = Mathf::Max(x, xMax());
    float y0 = Mathf::Min(y, yMax()), y1 = Mathf::Max(y, yMax());
    return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
  }
  bool Overlaps(const Rect& o) const {
    // Strict comparisons mean rectangles that only share an edge do not overlap.
    return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
  }
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

struct Bounds {
  Vector3 center;
  Vector3 extents;

  constexpr Bounds() = default;
  // Takes the full size: (2, 4, 6) is stored as extents (1, 2, 3).
  constexpr Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}

  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  void SetMinMax(const Vector3& mn, const Vector3& mx) {
    // extents comes first because center uses the new value: corners 2 and 6 give extents 2, then
    // center 4.
    extents = (mx - mn) * 0.5f;
    center = mn + extents;
  }
  bool Contains(const Vector3& p) const {
    Vector3 a = min(), b = max();
    return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
  }
  // The boxes must meet on all three axes; touching faces count.
  bool Intersects(const Bounds& o) const {
    Vector3 a = min(), b = max(), c = o.min(), d = o.max();
    return a.x <= d.x && b.x >= c.x && a.y <= d.y && b.y >= c.y && a.z <= d.z && b.z >= c.z;
  }
  // The current box stays included, so begin with one placed at the first point.
  void Encapsulate(const Vector3& p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
  void Encapsulate(const Bounds& o) {
    // With non-negative extents, two opposite corners are enough to cover the whole box.
    Encapsulate(o.center - o.extents);
    Encapsulate(o.center + o.extents);
  }
  // amount is added to the full size, so each face moves out by half of it.
  void Expand(float amount) { extents += Vector3::one() * (amount * 0.5f); }
  // A point inside the box comes back unchanged.
  Vector3 ClosestPoint(const Vector3& p) const {
    Vector3 a = min(), b = max();
    return {Mathf::Clamp(p.x, a.x, b.x), Mathf::Clamp(p.y, a.y, b.y), Mathf::Clamp(p.z, a.z, b.z)};
  }
};

}  // namespace cv
