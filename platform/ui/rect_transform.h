#pragma once
// The layout rectangle of a UI node. It sits beside the object's Transform
// and drives its local position: the pivot lies at `anchoredPosition` from
// the anchor reference point inside the parent's rectangle, and the size is
// the parent's size over the anchors plus `sizeDelta`. Moving the Transform
// directly (a position tween, SetPosition) is picked up on the next read, so
// both ways of placing a node agree.
//
// Corners are listed lower left, upper left, upper right, lower right.
#include <array>
#include <cstdint>

#include "platform/math/quaternion.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/scene/component.h"

namespace cv {

class Camera;

class RectTransform final : public Component {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left, Right, Top, Bottom };

  Vector2 anchoredPosition() const;
  void SetAnchoredPosition(const Vector2& p);
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(const Vector2& s);
  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(const Vector2& a);
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(const Vector2& a);
  void SetAnchors(const Vector2& min, const Vector2& max);
  Vector2 pivot() const { return pivot_; }
  void SetPivot(const Vector2& p);
  // Lower-left and upper-right corners relative to the anchors.
  Vector2 offsetMin() const;
  void SetOffsetMin(const Vector2& v);
  Vector2 offsetMax() const;
  void SetOffsetMax(const Vector2& v);

  // The rectangle in local space (relative to the pivot).
  Rect rect() const;
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

  // Shortcuts to the Transform.
  Vector3 localScale() const;
  void SetLocalScale(const Vector3& s);
  Quaternion localRotation() const;
  void SetLocalRotation(const Quaternion& q);
  Vector3 localPosition() const;
  Vector3 position() const;
  void SetPosition(const Vector3& p);

  std::array<Vector3, 4> GetLocalCorners() const;
  std::array<Vector3, 4> GetWorldCorners() const;

  // With worldPositionStays the node keeps its place in the world (its
  // anchored position is recomputed); otherwise it keeps its anchored
  // position, size and anchors inside the new parent.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  RectTransform* parentRect() const;

  // Re-applies the anchored position to the Transform, for this node and
  // every RectTransform below it (after the parent's rectangle changed). The
  // rectangles of the nodes it passes are worked out again when next read.
  void RefreshTree();

 private:
  Rect ParentRect() const;
  void Sync() const;
  void Apply() const;
  Vector2 AnchorReference(const Rect& parentRect) const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  mutable Vector2 anchoredPosition_{0.0f, 0.0f};
  Vector2 sizeDelta_{100.0f, 100.0f};
  Vector2 pivot_{0.5f, 0.5f};
  mutable Vector2 lastWritten_{0.0f, 0.0f};
  mutable bool hasWritten_ = false;

  // The rectangle as last worked out. Every read would otherwise work out
  // the rectangles of all the parents up to the root. It stays good until
  // this node or one above it changes size, anchors or pivot (RefreshTree
  // passes every node below), until any object changes parent, or until a
  // RectTransform is made or goes (a parent's rectangle appears or
  // disappears). A copy (a clone, elsewhere in a hierarchy) has none.
  struct KnownRect {
    KnownRect();
    KnownRect(const KnownRect&);
    KnownRect& operator=(const KnownRect&);
    ~KnownRect();
    Rect rect;
    const RectTransform* parent = nullptr;
    std::uint64_t parentChanges = 0;
    std::uint64_t rectTransformsMade = 0;
    bool known = false;
  };
  mutable KnownRect known_;
};

// Geometry helpers for UI hit tests and conversions. A null camera means
// screen space: world x/y are screen pixels.
class RectTransformUtility {
 public:
  static bool RectangleContainsScreenPoint(const RectTransform& rect, const Vector2& screenPoint,
                                           const Camera* camera = nullptr);
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                                 const Camera* camera, Vector2& localPoint);
  static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, const Vector2& screenPoint,
                                                 const Camera* camera, Vector3& worldPoint);
  static Vector2 WorldToScreenPoint(const Camera* camera, const Vector3& worldPoint);
};

}  // namespace cv
